/*
 * Presents the photo-library entry of the shared system permissions as a typed status. Both
 * functions cast the integer unchecked, so its numbering must match PHAuthorizationStatus.
 */
#include "platform/media/PHPhotoLibrary.hpp"

#include "platform/media/SystemPermissions.hpp"

namespace pf {

PHAuthorizationStatus PHPhotoLibrary::authorizationStatus() {
    return static_cast<PHAuthorizationStatus>(
        SystemPermissions::shared()->status(SystemPermissions::Kind::photoLibrary));
}

void PHPhotoLibrary::requestAuthorization(std::function<void(PHAuthorizationStatus)> handler) {
    SystemPermissions::shared()->request(SystemPermissions::Kind::photoLibrary,
                                         [handler = std::move(handler)](int status) {
                                             // An empty handler is allowed: the request is still
                                             // made, and calling an empty std::function would
                                             // throw.
                                             if (handler) {
                                                 handler(static_cast<PHAuthorizationStatus>(status));
                                             }
                                         });
}

}  // namespace pf
