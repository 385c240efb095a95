// How the view-controller helpers recognise a screen that embeds another one under a
// navigation bar of its own (the adjustable navigation family of the reusable screens, which
// sits above this library). Such a container derives from this interface; a screen whose
// direct parent does is pushed on, and takes its bar buttons from, that parent.
//
// The interface holds nothing: recognising the class is the whole query. Main thread.
#pragma once

namespace nk {

class NKNavBarContainerQuery {
public:
    virtual ~NKNavBarContainerQuery() = default;
};

}  // namespace nk
