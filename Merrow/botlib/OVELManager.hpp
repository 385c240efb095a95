// The event-log sender: posts one analytics event to the event-log server.
//
// The address is the configured event-log base (OVBotServerSettings::eventLogUrl(), https)
// followed by "/talvane-message-log/event-log"; the body is the event's JSON with
// "Content-Type: application/json; charset=UTF-8" and no other header. An event-log server
// answers with a status from 200 to 299 and a JSON body (a bare value counts); its content is
// not used. Sending is fire-and-forget: each outcome other than that gives one warning trace line
// and nothing else happens. A line names the server (its address without the user info, query and
// fragment), the path, the status and what came, as the bot server's errors do (ServerRequestText.hpp):
// "The analytics event was not sent." before a refused address, a transport error or a status
// outside 200…299; "The analytics event was not delivered." before any answer that came after a
// redirect sent the post on as a GET without the event (a 301, 302 or 303), with the 307 or 308 a
// moved event-log server answers instead; "The analytics event was taken, but its answer had no
// JSON to read." before an answer within 200…299 whose body is not JSON (a 204 without a body,
// say), since the server took the event. Stateless; main thread, and the outcome is handled on the
// main loop.
#pragma once

class OVELEvent;

class OVELManager {
public:
    static constexpr const char* kEventLogPath = "/talvane-message-log/event-log";

    static void sendObject(const OVELEvent& event);
};
