/*
 * Keeps the process-wide table of live objects, with one mutex guarding the slots and the number
 * counter. Lookups return shared pointers, so an Instance removed during another call lives until
 * that call lets go of it.
 */
#include "instance.h"

#include <array>
#include <cstdint>

namespace morvant::adapter {
namespace {

std::mutex tableMutex;
std::array<std::shared_ptr<Instance>, MaxInstances> instanceTable;
int nextNumber = 1;  // a number is never handed out twice in a process

}  // namespace

int CreateInstance() {
    std::lock_guard<std::mutex> lock(tableMutex);
    for (auto &slot : instanceTable) {
        if (!slot) {
            // Stops before the increment could overflow.
            if (nextNumber == INT32_MAX) return ErrorTableFull;
            slot = std::make_shared<Instance>(nextNumber++);
            return slot->number;
        }
    }
    return ErrorTableFull;
}

std::shared_ptr<Instance> FindInstance(int object) {
    if (object <= 0) return nullptr;
    std::lock_guard<std::mutex> lock(tableMutex);
    for (auto &slot : instanceTable)
        if (slot && slot->number == object) return slot;
    return nullptr;
}

std::shared_ptr<Instance> RemoveInstance(int object) {
    if (object <= 0) return nullptr;
    std::lock_guard<std::mutex> lock(tableMutex);
    // Moving the pointer out empties the slot for CreateInstance to refill under a new number.
    for (auto &slot : instanceTable)
        if (slot && slot->number == object) return std::move(slot);
    return nullptr;
}

}  // namespace morvant::adapter
