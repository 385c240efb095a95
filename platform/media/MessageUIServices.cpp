/*
 * Looks up the message services instance belonging to the current service context.
 */
#include "platform/media/MessageUIServices.hpp"

#include "platform/runtime/ServiceContext.hpp"

namespace pf {

std::shared_ptr<MessageUIServices> MessageUIServices::shared() {
    return ServiceContext::current().get<MessageUIServices>();
}

}  // namespace pf
