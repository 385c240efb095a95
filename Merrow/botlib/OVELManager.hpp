// The event-log sender: posts one analytics event to the event-log server.
//
// The address is the configured event-log base (OVBotServerSettings::eventLogUrl(), https)
// followed by "/talvane-message-log/event-log"; the body is the event's JSON with
// "Content-Type: application/json; charset=UTF-8" and no other header. The answer must have a
// status from 200 to 299 and a JSON body (a bare value counts); its content is not used.
// Sending is fire-and-forget: any failure (no configured server, a refused address, a
// transport error, another status, a body that is not JSON) gives one warning trace line
// and nothing else happens. Stateless; main thread, and the outcome is handled on the
// main loop.
#pragma once

class OVELEvent;

class OVELManager {
public:
    static constexpr const char* kEventLogPath = "/talvane-message-log/event-log";

    static void sendObject(const OVELEvent& event);
};
