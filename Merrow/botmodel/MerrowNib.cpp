/*
 * Chooses the bundle that a nib name belongs to; the main bundle is tested for null before has().
 */
#include "Merrow/botmodel/MerrowNib.hpp"

#include "Merrow/botmodel/MerrowBundle.hpp"

namespace ov {

MerrowNibHandle MerrowNib(std::string_view name) {
    auto host = pf::Bundle::main();
    if (host && host->has(name, pf::kNibKind)) {
        return MerrowNibHandle(host, std::string(name));
    }
    return MerrowNibHandle(MerrowBundle(), std::string(name));
}

}  // namespace ov
