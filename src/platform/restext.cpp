#include "platform/restext.h"

#include "errortype.h"

namespace rvk {

void restext::loadres(std::uint16_t id) {
    // Each result is kept before it is tested, so a failed load leaves data null and the
    // release later calls nothing.
    resource_ = module_.find(id);
    if (!resource_) throw errortype{errorcode::resource};
    size_ = module_.size(resource_);
    if (size_ == 0) throw errortype{errorcode::resource};
    loaded_ = module_.load(resource_);
    if (!loaded_) throw errortype{errorcode::resource};
    data_ = module_.lock(loaded_);
    if (!data_) throw errortype{errorcode::resource};
}

void restext::freeres() {
    if (!data_) return;
    module_.free(loaded_);
    size_ = 0;
    loaded_ = nullptr;
    data_ = nullptr;
}

}  // namespace rvk
