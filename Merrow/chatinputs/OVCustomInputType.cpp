/*
 * Stops the program when a subclass leaves associatedController() without an override.
 */
#include "Merrow/chatinputs/OVCustomInputType.hpp"

#include "platform/runtime/Error.hpp"

std::shared_ptr<pf::UIViewController> OVCustomInputType::associatedController() {
    pf::fatal("to be subclassed");
}
