// Where rays look: cells over the ground plane for the static city, its triggers and the moving bodies.
//
// A wheel ray is a metre long, a probe a few metres; walking Bullet's broadphase tree for them visits
// the tree's upper levels and the large static boxes of the whole city on every ray. In the cells a
// short ray tests only the few bodies whose bounds share its cells, with the same narrow tests, so it
// finds the same hits. The static cells are built again only when the static city changes; a moving body
// changes buckets as it moves. Both keep their storage, so a steady world does not allocate.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics/detail/physics_rays.h"
#include "platform/physics/detail/physics_world_impl.h"

namespace {

// Static bodies are many and few change; moving ones are fewer, and their cells are built once a step.
constexpr float StaticCell = 4.0f;  // metres
constexpr float MovingCell = 8.0f;  // no wider than this either side of its middle, or a body is wide
constexpr float InverseMovingCell = 1 / MovingCell;
constexpr int MaxSide = 256;             // cells along a side; a larger city gets larger cells
constexpr int MaxCellsPerEntry = 1024;   // a wider body is tested by every ray instead
constexpr int MaxCellsPerRay = 16;       // a longer ray walks the broadphase tree
constexpr btScalar BoundsSlack = 0.01f;  // metres: a hit on the face of a box lies on its bounds

// Whether the segment touches the box, a little enlarged so that rounding never drops a hit on its face.
bool SegmentTouches(const btVector3& from, const btVector3& delta, const btVector3& min, const btVector3& max) {
    btScalar enter = 0, leave = 1;
    for (int i = 0; i < 3; ++i) {
        const btScalar low = min[i] - BoundsSlack, high = max[i] + BoundsSlack;
        if (std::fabs(delta[i]) < SIMD_EPSILON) {
            if (from[i] < low || from[i] > high) return false;
            continue;
        }
        const btScalar inverse = 1 / delta[i];
        btScalar t0 = (low - from[i]) * inverse;
        btScalar t1 = (high - from[i]) * inverse;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

}  // namespace

int PhysicsRayCells::Column(float x) const {
    const float c = std::floor((x - originX) * inverseCell);
    // Written so that a point that is not a number lands in the first cell instead of a bad conversion.
    if (!(c > 0)) return 0;
    return c >= static_cast<float>(columns - 1) ? columns - 1 : static_cast<int>(c);
}

int PhysicsRayCells::Row(float z) const {
    const float c = std::floor((z - originZ) * inverseCell);
    if (!(c > 0)) return 0;
    return c >= static_cast<float>(rows - 1) ? rows - 1 : static_cast<int>(c);
}

void PhysicsRayCells::Build(float minX, float minZ, float maxX, float maxZ, float cell) {
    const float extent = std::max(maxX - minX, maxZ - minZ);
    if (!(extent > 0) || !std::isfinite(extent)) {
        minX = minZ = 0;
        maxX = maxZ = cell;
    }
    cell = std::max(cell, std::max(maxX - minX, maxZ - minZ) / static_cast<float>(MaxSide));
    originX = minX;
    originZ = minZ;
    inverseCell = 1 / cell;
    columns = std::clamp(static_cast<int>(std::ceil((maxX - minX) * inverseCell)), 1, MaxSide);
    rows = std::clamp(static_cast<int>(std::ceil((maxZ - minZ) * inverseCell)), 1, MaxSide);
    const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    start.assign(cells + 1, 0);
    always.clear();
    // Count, then place: every entry into each cell its bounds cover.
    for (uint32_t e = 0; e < entries.size(); ++e) {
        const Entry& entry = entries[e];
        const int x0 = Column(entry.min.x()), x1 = Column(entry.max.x());
        const int z0 = Row(entry.min.z()), z1 = Row(entry.max.z());
        if ((x1 - x0 + 1) * (z1 - z0 + 1) > MaxCellsPerEntry) {
            always.push_back(e);
            continue;
        }
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) ++start[static_cast<size_t>(z * columns + x) + 1];
        }
    }
    for (size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
    items.resize(start[cells]);
    cursor.assign(start.begin(), start.end() - 1);
    for (uint32_t e = 0; e < entries.size(); ++e) {
        const Entry& entry = entries[e];
        const int x0 = Column(entry.min.x()), x1 = Column(entry.max.x());
        const int z0 = Row(entry.min.z()), z1 = Row(entry.max.z());
        if ((x1 - x0 + 1) * (z1 - z0 + 1) > MaxCellsPerEntry) continue;
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) items[cursor[static_cast<size_t>(z * columns + x)]++] = e;
        }
    }
    seen.assign(entries.size(), 0);
    dirty = false;
}

// ---------------------------------------------------------------------------------------------
// PhysicsMovingCells

int PhysicsMovingCells::Cell(float v) {
    constexpr float Far = 1 << 20;  // cells; beyond it everything shares the edge
    const float c = std::floor(v * InverseMovingCell);
    if (!(c > -Far)) return -(1 << 20);
    return c >= Far ? (1 << 20) : static_cast<int>(c);
}

uint32_t PhysicsMovingCells::BucketOf(int column, int row) {
    const uint32_t h = static_cast<uint32_t>(column) * 73856093u ^ static_cast<uint32_t>(row) * 19349663u;
    return h & (Buckets - 1);
}

void PhysicsMovingCells::Link(uint32_t slot) {
    Entry& e = entries[slot];
    const float halfX = static_cast<float>(e.max.x() - e.min.x()) * 0.5f;
    const float halfZ = static_cast<float>(e.max.z() - e.min.z()) * 0.5f;
    const bool wide = !(halfX <= MovingCell && halfZ <= MovingCell);
    e.bucket = wide
                   ? Buckets
                   : BucketOf(Cell(static_cast<float>(e.min.x()) + halfX), Cell(static_cast<float>(e.min.z()) + halfZ));
    e.previous = None;
    e.next = heads[e.bucket];
    if (e.next != None) entries[e.next].previous = slot;
    heads[e.bucket] = slot;
}

void PhysicsMovingCells::Unlink(uint32_t slot) {
    Entry& e = entries[slot];
    if (e.bucket == None) return;
    if (e.previous != None) {
        entries[e.previous].next = e.next;
    } else {
        heads[e.bucket] = e.next;
    }
    if (e.next != None) entries[e.next].previous = e.previous;
    e.bucket = e.previous = e.next = None;
}

void PhysicsMovingCells::Add(uint32_t slot, btCollisionObject* object, uint32_t body, bool trigger) {
    if (entries.size() <= slot) entries.resize(slot + 1);
    Entry& e = entries[slot];
    e = Entry{};
    e.object = object;
    e.body = body;
    e.trigger = trigger;
    const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
    e.min = proxy->m_aabbMin;
    e.max = proxy->m_aabbMax;
    Link(slot);
}

void PhysicsMovingCells::Remove(uint32_t slot) {
    Unlink(slot);
    const uint32_t last = static_cast<uint32_t>(entries.size()) - 1;
    if (slot != last) {
        Unlink(last);
        entries[slot] = entries[last];
        Link(slot);
    }
    entries.pop_back();
}

void PhysicsMovingCells::Refresh(uint32_t slot) {
    Entry& e = entries[slot];
    const btBroadphaseProxy* proxy = e.object->getBroadphaseHandle();
    if (proxy->m_aabbMin == e.min && proxy->m_aabbMax == e.max) return;
    const uint32_t before = e.bucket;
    e.min = proxy->m_aabbMin;
    e.max = proxy->m_aabbMax;
    const float halfX = static_cast<float>(e.max.x() - e.min.x()) * 0.5f;
    const float halfZ = static_cast<float>(e.max.z() - e.min.z()) * 0.5f;
    const bool wide = !(halfX <= MovingCell && halfZ <= MovingCell);
    const uint32_t now = wide ? Buckets
                              : BucketOf(Cell(static_cast<float>(e.min.x()) + halfX),
                                         Cell(static_cast<float>(e.min.z()) + halfZ));
    if (now == before) return;
    Unlink(slot);
    Link(slot);
}

// ---------------------------------------------------------------------------------------------
// Impl: keeping the cells

void PhysicsWorld::Impl::TrackInWorld(uint32_t index, bool inWorld) {
    Body& b = bodies[index];
    if (b.type == BodyType::Static) {
        MarkBoundsChanged(b);
        return;
    }
    if (inWorld && b.movingSlot == None) {
        b.movingSlot = static_cast<uint32_t>(movingCells.entries.size());
        movingCells.Add(b.movingSlot, b.rigid.get(), index, b.isTrigger);
    } else if (!inWorld && b.movingSlot != None) {
        const uint32_t last = static_cast<uint32_t>(movingCells.entries.size()) - 1;
        bodies[movingCells.entries[last].body].movingSlot = b.movingSlot;
        movingCells.Remove(b.movingSlot);
        b.movingSlot = None;
    }
}

void PhysicsWorld::Impl::RefreshMoving(const Body& body) {
    if (body.movingSlot != None) movingCells.Refresh(body.movingSlot);
}

void PhysicsWorld::Impl::RefreshAllMoving() {
    for (uint32_t slot = 0; slot < movingCells.entries.size(); ++slot) movingCells.Refresh(slot);
}

void PhysicsWorld::Impl::MarkBoundsChanged(const Body& body) {
    if (body.type != BodyType::Static) return;  // moving bodies are refreshed as they sync
    if (body.isTrigger) {
        staticTriggers.dirty = true;
    } else {
        staticSolids.dirty = true;
    }
}

void PhysicsWorld::Impl::RefreshRayCells() {
    if (!staticSolids.dirty && !staticTriggers.dirty) return;
    auto entry = [](const Body& b) {
        const btBroadphaseProxy* proxy = b.rigid->getBroadphaseHandle();
        return PhysicsRayCells::Entry{b.rigid.get(), proxy->m_aabbMin, proxy->m_aabbMax, b.isTrigger};
    };
    auto gatherStatic = [&](PhysicsRayCells& cells, bool wantTriggers) {
        cells.entries.clear();
        for (const Body& b : bodies) {
            if (b.alive && b.enabled && b.type == BodyType::Static && b.isTrigger == wantTriggers &&
                b.rigid->getBroadphaseHandle())
                cells.entries.push_back(entry(b));
        }
    };
    if (staticSolids.dirty) {
        gatherStatic(staticSolids, false);
        // The grid spans the static city; the other cells take the same ground.
        float minX = std::numeric_limits<float>::max(), minZ = minX;
        float maxX = -minX, maxZ = -minX;
        for (const PhysicsRayCells::Entry& e : staticSolids.entries) {
            minX = std::min(minX, static_cast<float>(e.min.x()));
            minZ = std::min(minZ, static_cast<float>(e.min.z()));
            maxX = std::max(maxX, static_cast<float>(e.max.x()));
            maxZ = std::max(maxZ, static_cast<float>(e.max.z()));
        }
        if (staticSolids.entries.empty()) minX = minZ = maxX = maxZ = 0;
        staticSolids.Build(minX, minZ, maxX, maxZ, StaticCell);
        staticTriggers.dirty = true;
    }
    const float minX = staticSolids.originX, minZ = staticSolids.originZ;
    const float maxX = minX + static_cast<float>(staticSolids.columns) / staticSolids.inverseCell;
    const float maxZ = minZ + static_cast<float>(staticSolids.rows) / staticSolids.inverseCell;
    if (staticTriggers.dirty) {
        gatherStatic(staticTriggers, true);
        staticTriggers.Build(minX, minZ, maxX, maxZ, StaticCell);
    }
}

// ---------------------------------------------------------------------------------------------
// Impl: one ray

void PhysicsWorld::Impl::CastRay(const btVector3& from, const btVector3& to, PhysicsRayVisitor& visitor,
                                 bool withTriggers) {
    const btVector3 delta = to - from;
    if (delta.length2() <= 0) return;
    PhysicsRayTest test(from, to, visitor);
    const float minX = static_cast<float>(std::min(from.x(), to.x())),
                maxX = static_cast<float>(std::max(from.x(), to.x()));
    const float minZ = static_cast<float>(std::min(from.z(), to.z())),
                maxZ = static_cast<float>(std::max(from.z(), to.z()));
    RefreshRayCells();
    const int x0 = staticSolids.Column(minX), x1 = staticSolids.Column(maxX);
    const int z0 = staticSolids.Row(minZ), z1 = staticSolids.Row(maxZ);
    if (!useRayCells || (x1 - x0 + 1) * (z1 - z0 + 1) > MaxCellsPerRay) {
        test.Broadphase(*broadphase);
        return;
    }
    if (++rayStamp == 0) {
        // After four billion rays the marks start over.
        for (PhysicsRayCells* cells : {&staticSolids, &staticTriggers})
            std::fill(cells->seen.begin(), cells->seen.end(), 0);
        for (PhysicsMovingCells::Entry& e : movingCells.entries) e.seen = 0;
        rayStamp = 1;
    }
    auto visit = [&](PhysicsRayCells& cells, uint32_t e) {
        if (cells.seen[e] == rayStamp) return;
        cells.seen[e] = rayStamp;
        const PhysicsRayCells::Entry& entry = cells.entries[e];
        if (entry.trigger && !withTriggers) return;
        if (SegmentTouches(from, delta, entry.min, entry.max)) test.Object(entry.object);
    };
    auto walk = [&](PhysicsRayCells& cells) {
        for (uint32_t e : cells.always) visit(cells, e);
        const int cx0 = cells.Column(minX), cx1 = cells.Column(maxX);
        const int cz0 = cells.Row(minZ), cz1 = cells.Row(maxZ);
        for (int z = cz0; z <= cz1; ++z) {
            for (int x = cx0; x <= cx1; ++x) {
                const size_t cell = static_cast<size_t>(z * cells.columns + x);
                for (uint32_t k = cells.start[cell]; k < cells.start[cell + 1] && !test.Done(); ++k)
                    visit(cells, cells.items[k]);
            }
        }
    };
    walk(staticSolids);
    if (withTriggers) walk(staticTriggers);
    auto visitBucket = [&](uint32_t bucket) {
        for (uint32_t k = movingCells.heads[bucket]; k != PhysicsMovingCells::None && !test.Done();) {
            PhysicsMovingCells::Entry& e = movingCells.entries[k];
            k = e.next;
            if (e.seen == rayStamp) continue;
            e.seen = rayStamp;
            if (e.trigger && !withTriggers) continue;
            if (SegmentTouches(from, delta, e.min, e.max)) test.Object(e.object);
        }
    };
    visitBucket(PhysicsMovingCells::Buckets);
    // A body's middle lies within a cell of its bounds, so the ring around the ray's cells holds them all.
    const int mx0 = PhysicsMovingCells::Cell(minX - MovingCell), mx1 = PhysicsMovingCells::Cell(maxX + MovingCell);
    const int mz0 = PhysicsMovingCells::Cell(minZ - MovingCell), mz1 = PhysicsMovingCells::Cell(maxZ + MovingCell);
    for (int z = mz0; z <= mz1; ++z) {
        for (int x = mx0; x <= mx1; ++x) visitBucket(PhysicsMovingCells::BucketOf(x, z));
    }
}

void PhysicsWorld::SetRayCells(bool on) { impl_->useRayCells = on; }
bool PhysicsWorld::RayCells() const { return impl_->useRayCells; }
