#include "music/writetune.h"

#include "platform/restext.h"

namespace rvk {

void writetune(const std::wstring& path, resources& res, environment& env) {
    restext tune(res);
    tune.loadres(resid::tune);
    // Create-only: a file left by an earlier run that was killed is played as it is.
    env.createnew(path, tune.data(), tune.size());
}

}  // namespace rvk
