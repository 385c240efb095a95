// Forward declarations of the host-facing protocols and hooks.
#pragma once

class OVChatMessageViewController;
class OVChatMessageViewControllerDelegate;
class OVConversationScreenFactory;
class OVManagerDelegate;
class OVMessageContent;
class OVWorkflowManagerAsyncTaskResponse;
class OVWorkflowManagerDataSourceResponse;
