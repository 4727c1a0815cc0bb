#include "platform/restext.h"

#include "errortype.h"

namespace rvk {

void restext::loadres(std::uint16_t id) {
    const std::string_view found = res_.bytes(id);
    // A resource that exists but is empty counts as missing.
    if (found.empty()) throw errortype{errorcode::resource};
    bytes_ = found;
}

}  // namespace rvk
