// Forward declarations of the in-memory message content model.
#pragma once

class OVMessageContent;
class OVImage;
class OVSimpleObject;
class OVMessage;
class OVStandardMessage;
class OVChatUser;
