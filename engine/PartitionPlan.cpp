/*
 * Splits an impulse into levels of growing partitions: small ones at the start, then sizes eight
 * times and after that four times larger.
 */
#include "engine/PartitionPlan.h"

PartitionPlan PlanPartitions(uint32_t length, uint32_t head, uint32_t first) {
    PartitionPlan plan;
    uint32_t offset = first;
    uint32_t size = head;
    while (offset < length && plan.Count < PartitionPlan::kMaxLevels) {
        const uint64_t next = size == head ? uint64_t(8) * head : uint64_t(4) * size;
        const bool last =
            next > PartitionPlan::kMaxSize || plan.Count + 1 == PartitionPlan::kMaxLevels || length <= 2 * next;
        // Ending at twice the next size makes each later level start at twice its own partition
        // size.
        const uint64_t end = last ? length : 2 * next;
        PartitionLevel& level = plan.Levels[plan.Count++];
        level.Size = size;
        level.Offset = offset;
        level.Count = static_cast<uint32_t>((end - offset + size - 1) / size);
        offset = static_cast<uint32_t>(end);
        size = static_cast<uint32_t>(next);
    }
    return plan;
}
