// Forward declarations of the object store's types.
#pragma once

namespace pf {

class Field;
class RecordType;
class Schema;
struct RecordData;
class Record;
class AnyList;
template <class T>
class List;
class AnyResults;
template <class T>
class Results;
class Store;
struct StoreConfiguration;
class StoreProvider;
class NotificationToken;
struct CollectionChange;
struct ObjectChange;

}  // namespace pf
