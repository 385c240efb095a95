/*
 * Looks up the photo library contents belonging to the current service context.
 */
#include "platform/media/PhotoLibraryContents.hpp"

#include "platform/runtime/ServiceContext.hpp"

namespace pf {

std::shared_ptr<PhotoLibraryContents> PhotoLibraryContents::shared() {
    return ServiceContext::current().get<PhotoLibraryContents>();
}

}  // namespace pf
