// Forward declarations of pf_runtime's types, for headers that only name them.
#pragma once

namespace pf {

// Each name here is an incomplete type, enough to declare pointers, references and function
// signatures; a header that holds one by value, derives from it or calls its members must include
// the header that defines it.
class Bundle;
class Cancellable;
class CaptureLogSink;
class Clock;
class ConsoleLogSink;
class DispatchQueue;
class Environment;
class FileManager;
class Locale;
class LogSink;
class Logger;
class MainLoop;
class ManualQueue;
class NSObject;
class NotificationCenter;
class ObservationToken;
class PlatformInfo;
class QueueExecutor;
class RandomSource;
class ResourceRegistry;
class Sandbox;
class ServiceContext;
class SystemRandomSource;
class TimeZone;
class Timer;
class UserDefaults;
class UserDefaultsBackend;
class Value;
class VirtualClock;
struct Error;
struct LogEntry;
struct Notification;
template <class T>
class Observable;
template <class T>
class Result;

}  // namespace pf
