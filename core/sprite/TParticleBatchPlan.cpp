/*
 * Compiles a particle program into steps over rows of lanes and runs them. Build feeds the entries
 * to TBuilder, which simulates the stack without computing values: member reads become references
 * to record rows, writes become block copies, and other functions become steps of the body, or of
 * the prologue when their result is the same in all lanes. Finish lays out one float area and
 * turns symbolic rows into pointers. BeginPass has to run before the batches of a pass, as the
 * body reads what the prologue computed. Steps keep bare function pointers, so the entries'
 * functions must outlive the plan.
 */
#include "core/sprite/TParticleBatchPlan.h"

#include "core/sprite/FAssign.h"
#include "core/sprite/FGetParticleParam.h"
#include "core/sprite/FIndex.h"
#include "core/sprite/FNewIndex.h"
#include "core/sprite/FPush.h"
#include "core/sprite/TParticleEntry.h"
#include "core/sprite/TParticleStack.h"

#include <algorithm>
#include <cstring>

namespace TS50 {

namespace {

enum class TRegion : uint8_t { kRecord, kStack, kUniform };

// A row of the plan's area before the area exists.
struct TRow {
    TRegion region = TRegion::kStack;
    int index = 0;
};

} // namespace

// One step of a batch: a function over rows, or a block of rows copied (record writes).
struct TParticleBatchPlan::TOp {
    TParticleFunction* function = nullptr;
    std::vector<TRow> argRows;
    std::vector<const float*> args;
    std::vector<uint8_t> sizes;
    std::vector<const float*> constants;
    TRow out;
    // Points into args, sizes and constants above, which must not change once Finish has linked
    // them.
    TParticleBatchCall call;
    // A copy when there is no function.
    TRow copyFrom;
    int copyRows = 0;
    const float* from = nullptr;
    float* to = nullptr;
};

// Follows the program's stack entry by entry, as a run would, and decides where each value lives.
class TParticleBatchPlan::TBuilder {
public:
    explicit TBuilder(int recordFloats) : m_recordFloats(recordFloats), m_access(recordFloats, kUntouched) {}

    bool Add(const TParticleEntry& entry);
    std::unique_ptr<TParticleBatchPlan> Finish();

private:
    // How a record float was first touched. One that is written first needs no load, because a
    // write fills its row in all lanes.
    enum TAccess : uint8_t { kUntouched, kLoaded, kWrittenFirst };

    struct TValue {
        int size = 0;
        TRow row;
        // The same in every lane for the whole pass.
        bool uniform = false;
        // Its rows are the record's rows (a member read), which later writes change.
        bool cached = false;
        // Its floats when the program fixes them.
        const float* constant = nullptr;
    };

    bool AddMemberRead(const FGetParticleParam& read, int top);
    bool AddAssign(int top);
    bool AddNewIndex(int top);
    bool AddIndex(int top);
    bool AddFunction(TParticleFunction* function, int top, int count);
    // Places a value at stack position `top`; false when the stack would overflow.
    bool Push(int top, const TValue& value);
    void Drop(int top);
    // 64-bit arithmetic, so that first + count cannot wrap for an index near the int limit.
    bool InRecord(int64_t first, int64_t count) const {
        return first >= 0 && first + count <= m_recordFloats;
    }
    void MarkRead(int first, int count);
    void MarkWritten(int first, int count);
    // Values below `top` that still show record rows about to be written get their own rows first.
    void KeepValues(int top, int first, int count);
    void Copy(TRow from, TRow to, int rows);

    int m_recordFloats;
    std::vector<uint8_t> m_access;
    std::vector<bool> m_stored = std::vector<bool>(m_recordFloats, false);
    std::vector<TValue> m_values;
    // One entry more than m_values: entry i is where value i starts, the last is the first free
    // float. Sizes 3 and 1 give 0, 3, 4.
    std::vector<int> m_offsets = {0};
    int m_maxStackFloats = 0;
    int m_uniformRows = 0;
    std::vector<TOp> m_prologue;
    std::vector<TOp> m_body;
};

// The arguments are the last count values; top is the first of them and also the place where a
// result goes. False gives up the whole plan.
bool TParticleBatchPlan::TBuilder::Add(const TParticleEntry& entry) {
    const int count = entry.argCount;
    const int depth = static_cast<int>(m_values.size());
    if (count > depth) return false;
    const int top = depth - count;
    TParticleFunction* function = entry.function.get();
    if (function->IsA(&FGetParticleParam::ClassId))
        return AddMemberRead(static_cast<const FGetParticleParam&>(*function), top);
    if (function->IsA(TParticleFunction::CreatorId(&FAssign::Create))) return count == 3 && AddAssign(top);
    if (function->IsA(TParticleFunction::CreatorId(&FNewIndex::Create)))
        return count == 3 && AddNewIndex(top);
    if (function->IsA(TParticleFunction::CreatorId(&FIndex::Create))) return count == 2 && AddIndex(top);
    return AddFunction(function, top, count);
}

bool TParticleBatchPlan::TBuilder::AddMemberRead(const FGetParticleParam& read, int top) {
    if (read.GetOffset() < 0 || !InRecord(read.RecordIndex(), read.GetSize())) return false;
    MarkRead(read.RecordIndex(), read.GetSize());
    TValue value;
    value.size = read.GetSize();
    // No step is emitted: the value is a view of the record's rows until a write makes KeepValues
    // copy it.
    value.row = {TRegion::kRecord, read.RecordIndex()};
    value.cached = true;
    return Push(top, value);
}

bool TParticleBatchPlan::TBuilder::AddAssign(int top) {
    const TValue value = m_values[top];
    const TValue& offset = m_values[top + 1];
    // The target must be one place for all lanes, known now. Pushed values alone carry a constant,
    // so an offset computed from constants is refused too.
    if (offset.size < 1 || !offset.constant) return false;
    const int at = FAssign::TargetIndex(offset.constant);
    if (at < 0 || !InRecord(at, value.size)) return false;
    // Older values must save the rows before the copy overwrites them. The arguments are then
    // dropped and no result takes their place.
    KeepValues(top, at, value.size);
    Copy(value.row, {TRegion::kRecord, at}, value.size);
    MarkWritten(at, value.size);
    Drop(top);
    return true;
}

bool TParticleBatchPlan::TBuilder::AddNewIndex(int top) {
    const TValue& member = m_values[top];
    const TValue& k = m_values[top + 1];
    const TValue value = m_values[top + 2];
    if (member.size != 1 || k.size != 1 || value.size != 1 || !member.constant || !k.constant) return false;
    const int64_t at = FNewIndex::TargetIndex(member.constant[0], k.constant[0]);
    if (!InRecord(at, 1)) return false;
    KeepValues(top, static_cast<int>(at), 1);
    Copy(value.row, {TRegion::kRecord, static_cast<int>(at)}, 1);
    MarkWritten(static_cast<int>(at), 1);
    // The result is a view of the row just written; being cached, it gets saved before a later
    // write to that row.
    TValue written;
    written.size = 1;
    written.row = {TRegion::kRecord, static_cast<int>(at)};
    written.cached = true;
    return Push(top, written);
}

bool TParticleBatchPlan::TBuilder::AddIndex(int top) {
    const TValue& member = m_values[top];
    const TValue& k = m_values[top + 1];
    if (member.size != 1 || k.size != 1 || !member.constant || !k.constant) return false;
    // A function member's components come from running the function: particle by particle.
    if (FIndex::IsFunctionMember(member.constant[0])) return false;
    const int64_t at = FIndex::RecordIndex(member.constant[0], FIndex::ComponentNumber(k.constant[0]));
    if (!InRecord(at, 1)) return false;
    MarkRead(static_cast<int>(at), 1);
    TValue value;
    value.size = 1;
    value.row = {TRegion::kRecord, static_cast<int>(at)};
    value.cached = true;
    return Push(top, value);
}

bool TParticleBatchPlan::TBuilder::AddFunction(TParticleFunction* function, int top, int count) {
    TOp op;
    op.function = function;
    // Uniform takes both a function that does not act on the particle and uniform arguments, so a
    // single member read among them puts the step in the body.
    bool uniform = !function->ActsOnParticle();
    for (int j = 0; j < count; ++j) {
        const TValue& arg = m_values[top + j];
        op.argRows.push_back(arg.row);
        op.sizes.push_back(static_cast<uint8_t>(arg.size));
        op.constants.push_back(arg.constant);
        uniform = uniform && arg.uniform;
    }
    const int size = function->BatchSize(count, op.sizes.data(), op.constants.data());
    if (size < 0) return false;
    TValue value;
    value.size = size;
    value.uniform = uniform;
    if (function->IsA(&FPush::ClassId)) value.constant = static_cast<const FPush*>(function)->GetValues();
    if (uniform) {
        // Uniform rows are not reused, as the prologue's results must last for the whole pass.
        // Stack rows are, and the output may start on the first argument's own row, so
        // EvaluateBatch has to cope with that overlap.
        value.row = {TRegion::kUniform, m_uniformRows};
        m_uniformRows += size;
    } else {
        value.row = {TRegion::kStack, m_offsets[top]};
    }
    op.out = value.row;
    (uniform ? m_prologue : m_body).push_back(std::move(op));
    return Push(top, value);
}

bool TParticleBatchPlan::TBuilder::Push(int top, const TValue& value) {
    const int offset = m_offsets[top];
    // The size limit matches the uint8_t in which AddFunction passes sizes on.
    if (top >= TParticleStack::kMaxValues || value.size > 255 ||
        offset + value.size > TParticleStack::kMaxFloats)
        return false;
    m_values.resize(top);
    m_values.push_back(value);
    m_offsets.resize(top + 1);
    m_offsets.push_back(offset + value.size);
    // Counts values that live in record or uniform rows too, so KeepValues finds room reserved at
    // a value's own offset.
    m_maxStackFloats = std::max(m_maxStackFloats, offset + value.size);
    return true;
}

void TParticleBatchPlan::TBuilder::Drop(int top) {
    m_values.resize(top);
    m_offsets.resize(top + 1);
}

void TParticleBatchPlan::TBuilder::MarkRead(int first, int count) {
    for (int f = first; f < first + count; ++f)
        if (m_access[f] == kUntouched) m_access[f] = kLoaded;
}

void TParticleBatchPlan::TBuilder::MarkWritten(int first, int count) {
    for (int f = first; f < first + count; ++f) {
        if (m_access[f] == kUntouched) m_access[f] = kWrittenFirst;
        m_stored[f] = true;
    }
}

void TParticleBatchPlan::TBuilder::KeepValues(int top, int first, int count) {
    for (int i = 0; i < top; ++i) {
        TValue& value = m_values[i];
        // Skips values that do not overlap the write: rows 4 to 6 are hit by a write to row 5 (4 <
        // 6 and 7 > 5), not by one to row 7.
        if (!value.cached || value.row.index >= first + count || value.row.index + value.size <= first)
            continue;
        const TRow own = {TRegion::kStack, m_offsets[i]};
        Copy(value.row, own, value.size);
        // Later steps read the copy; steps already emitted keep the record row, which is right
        // because they run before the write.
        value.row = own;
        value.cached = false;
    }
}

void TParticleBatchPlan::TBuilder::Copy(TRow from, TRow to, int rows) {
    TOp op;
    op.copyFrom = from;
    op.out = to;
    op.copyRows = rows;
    // Copies go to the body in program order. The prologue therefore holds functions alone, which
    // BeginPass relies on.
    m_body.push_back(std::move(op));
}

std::unique_ptr<TParticleBatchPlan> TParticleBatchPlan::TBuilder::Finish() {
    std::unique_ptr<TParticleBatchPlan> plan(new TParticleBatchPlan());
    const int stackBase = m_recordFloats;
    const int uniformBase = stackBase + m_maxStackFloats;
    // With 20 record floats, 6 stack floats and 3 uniform rows, stack row 2 is row 22 and uniform
    // row 1 is row 27 of 29. The area must not be resized later, as steps hold pointers into it.
    plan->m_area.assign(static_cast<size_t>(uniformBase + m_uniformRows) * kLanes, 0.0f);
    float* area = plan->m_area.data();
    auto resolve = [&](TRow row) {
        const int base = row.region == TRegion::kRecord  ? 0
                         : row.region == TRegion::kStack ? stackBase
                                                         : uniformBase;
        return area + static_cast<size_t>(base + row.index) * kLanes;
    };
    auto link = [&](std::vector<TOp>& ops) {
        for (TOp& op : ops) {
            op.to = resolve(op.out);
            if (!op.function) {
                op.from = resolve(op.copyFrom);
                continue;
            }
            for (TRow row : op.argRows)
                op.args.push_back(resolve(row));
            op.call.argCount = static_cast<int>(op.args.size());
            // These pointers survive the moves below, since moving a vector hands over its buffer
            // along with the steps in it.
            op.call.args = op.args.data();
            op.call.sizes = op.sizes.data();
            op.call.constants = op.constants.data();
            op.call.out = op.to;
            op.call.keepAlive = plan->m_keepAlive;
        }
    };
    link(m_prologue);
    link(m_body);
    plan->m_prologue = std::move(m_prologue);
    plan->m_body = std::move(m_body);
    // A float read and later written is in both lists; one that is not touched is in neither and
    // stays as it is in the record.
    for (int f = 0; f < m_recordFloats; ++f) {
        if (m_access[f] == kLoaded) plan->m_loads.push_back(f);
        if (m_stored[f]) plan->m_stores.push_back(f);
    }
    return plan;
}

TParticleBatchPlan::TParticleBatchPlan() = default;
TParticleBatchPlan::~TParticleBatchPlan() = default;

std::unique_ptr<TParticleBatchPlan> TParticleBatchPlan::Build(const std::vector<TParticleEntry>& entries,
                                                              int recordFloats) {
    if (recordFloats < 0 || recordFloats > 255) return nullptr;
    TBuilder builder(recordFloats);
    for (const TParticleEntry& entry : entries)
        if (!entry.function || !builder.Add(entry)) return nullptr;
    return builder.Finish();
}

void TParticleBatchPlan::BeginPass(uint32_t elapsedMs) {
    const float ms = static_cast<float>(elapsedMs);
    // Program order makes a uniform argument ready before the step that uses it.
    for (TOp& op : m_prologue) {
        op.call.elapsedMs = ms;
        op.function->EvaluateBatch(op.call);
    }
    for (TOp& op : m_body)
        op.call.elapsedMs = ms;
}

void TParticleBatchPlan::Run(float* const* records, int count) {
    // Lanes past count are still computed, on whatever their rows hold, but neither loaded nor
    // stored.
    count = std::clamp(count, 0, kLanes);
    float* area = m_area.data();
    for (int l = 0; l < count; ++l) {
        const float* record = records[l];
        // Turns the records on their side: float 2 of lane 3 goes to 2 * kLanes + 3.
        for (int f : m_loads)
            area[f * kLanes + l] = record[f];
    }
    // Reset for each batch before the steps run, as they share this array through their calls.
    std::memset(m_keepAlive, 1, sizeof m_keepAlive);
    // Copies use memmove because a record value may be assigned to rows it overlaps, such as rows
    // 4 to 6 written to 5 to 7.
    for (const TOp& op : m_body) {
        if (op.function)
            op.function->EvaluateBatch(op.call);
        else
            std::memmove(op.to, op.from, static_cast<size_t>(op.copyRows) * kLanes * sizeof(float));
    }
    for (int l = 0; l < count; ++l) {
        float* record = records[l];
        // Goes by lane count and not by the keep-alive flags, so a lane that does not live on is
        // stored as well.
        for (int f : m_stores)
            record[f] = area[f * kLanes + l];
    }
}

} // namespace TS50
