#include "platform/handles.h"

#include <unordered_map>

namespace platform {
namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<uint32_t, std::shared_ptr<KernelObject>> objects;
  uint32_t next = 0x1000;
};

Table& GetTable() {
  static Table* table = new Table;  // lives until exit: handles may be closed from static destructors
  return *table;
}

}  // namespace

KernelObject::~KernelObject() = default;

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  if (!object) return nullptr;
  Table& t = GetTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  uint32_t id;
  do {
    t.next += 4;
    if (t.next >= 0x7FFFFFF0u) t.next = 0x1000;
    id = t.next;
  } while (t.objects.count(id));
  t.objects.emplace(id, std::move(object));
  return HandleFromId(id);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(HandleId(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

bool UnregisterHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> keep;  // destroyed outside the table's lock
  Table& t = GetTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(HandleId(handle));
  if (it == t.objects.end()) return false;
  keep = std::move(it->second);
  t.objects.erase(it);
  return true;
}

uint32_t HandleId(HANDLE handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }
HANDLE HandleFromId(uint32_t id) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(id)); }

namespace {
struct PointerObject : KernelObject {
  explicit PointerObject(void* p) : pointer(p) {}
  void* pointer;
};
}  // namespace

HANDLE RegisterPointer(void* pointer) { return RegisterHandle(std::make_shared<PointerObject>(pointer)); }

void* PointerFromId(uint32_t id) {
  if (!id) return nullptr;
  auto object = std::dynamic_pointer_cast<PointerObject>(LookupHandle(HandleFromId(id)));
  return object ? object->pointer : nullptr;
}

std::mutex& WaitMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::condition_variable& WaitCondition() {
  static std::condition_variable* c = new std::condition_variable;
  return *c;
}

}  // namespace platform

BOOL WINAPI CloseHandle(HANDLE hObject) {
  if (!platform::UnregisterHandle(hObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI DuplicateHandle(HANDLE, HANDLE hSourceHandle, HANDLE, LPHANDLE lpTargetHandle, DWORD, BOOL,
                            DWORD dwOptions) {
  auto object = platform::LookupHandle(hSourceHandle);
  if (!object || !lpTargetHandle) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *lpTargetHandle = platform::RegisterHandle(object);
  if (dwOptions & DUPLICATE_CLOSE_SOURCE) platform::UnregisterHandle(hSourceHandle);
  return TRUE;
}
