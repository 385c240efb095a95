// Forward declarations of the demo screens' classes.
#pragma once

class OVBotsStoreViewController;
class OVMainConversationController;
