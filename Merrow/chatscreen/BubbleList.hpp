// The bubble list as the conversation screen sees it.
//
// The bubble list (OVBubbleViewController, with its delegate protocol and its scroll and cell
// animation kinds) belongs to the bubble folder. Until that folder provides it, a small list
// of the same interface stands in for it here (OVBubbleViewControllerStandIn.hpp): one
// section of plain text rows, the scroll requests of scrollLast, and no send effects.
#pragma once

#if __has_include("Merrow/bubbles/OVBubbleViewController.hpp")
#include "Merrow/bubbles/OVBubbleViewController.hpp"
#else
#include "Merrow/chatscreen/OVBubbleViewControllerStandIn.hpp"
#endif
