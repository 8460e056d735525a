/*
 * Turns the entries of a particle program into steps that work on whole tiles. The builder walks
 * the entries once, tracks where each stack value lives, and gives up on the first entry it cannot
 * place. Finish hands the steps to the plan and Bind turns their row numbers into addresses.
 * BeginPass has to come before the first Run of a pass, because it fills the uniform rows that the
 * body's steps read. Run then binds the tile if it changed and takes the body's steps in order.
 */
#include "core/particle/TParticleBatchPlan.h"

#include "core/particle/FAssign.h"
#include "core/particle/FGetParticleParam.h"
#include "core/particle/FIndex.h"
#include "core/particle/FNewIndex.h"
#include "core/particle/FPush.h"
#include "core/particle/TParticleEntry.h"
#include "core/particle/TParticleStack.h"

#include <algorithm>
#include <cstring>

namespace TS50 {

namespace {

// Record rows move with the tile that is being run. Stack and uniform rows both lie in m_area, the
// uniform ones behind the deepest stack row.
enum class TRegion : uint8_t { kRecord, kStack, kUniform };

} // namespace

// A row before the plan's area and the tile exist: the record's float `index`, the stack's float
// `index`, or uniform row `index`.
struct TParticleBatchPlan::TRow {
    TRegion region = TRegion::kStack;
    int index = 0;

    bool operator==(const TRow& other) const { return region == other.region && index == other.index; }
};

// One step: a function over rows, or a block of rows copied (record writes, values kept).
struct TParticleBatchPlan::TOp {
    // A plain pointer: the plan does not share ownership, so the entries' functions must outlive
    // it.
    TParticleFunction* function = nullptr;
    std::vector<TRow> argRows;
    // The addresses of argRows, filled in by Bind. The call points into this vector's storage, so
    // it must not be resized after Finish.
    std::vector<const float*> args;
    std::vector<uint8_t> sizes;
    std::vector<const float*> constants;
    TRow out;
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
    explicit TBuilder(int recordFloats) : m_recordFloats(recordFloats) {}

    bool Add(const TParticleEntry& entry);
    std::unique_ptr<TParticleBatchPlan> Finish();

private:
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
    // Lets the step that computed `value` write it straight into the record's rows at `at`, when
    // that gives the same rows as computing and then copying.
    bool WriteInPlace(int top, const TValue& value, int at);
    // Places a value at stack position `top`; false when the stack would overflow.
    bool Push(int top, const TValue& value);
    void Drop(int top);
    bool InRecord(int64_t first, int64_t count) const {
        return first >= 0 && first + count <= m_recordFloats;
    }
    static bool Overlaps(const TValue& value, int first, int count) {
        return value.cached && value.row.index < first + count && value.row.index + value.size > first;
    }
    // Values below `top` that still show record rows about to be written get rows of their own.
    void KeepValues(int top, int first, int count);
    void Copy(TRow from, TRow to, int rows);

    int m_recordFloats;
    std::vector<TValue> m_values;
    // Entry i is the first stack row of value i, and the last entry is the first free row, so
    // there is always one more offset than values. Values of sizes 3 and 1 give {0, 3, 4}.
    std::vector<int> m_offsets = {0};
    int m_maxStackFloats = 0;
    int m_uniformRows = 0;
    // Uniform steps go here and run once per pass; everything that depends on the record goes to
    // the body and runs for each tile.
    std::vector<TOp> m_prologue;
    std::vector<TOp> m_body;
};

// An entry's arguments are the top argCount values, and a result takes the place of the first of
// them: with 5 values and 2 arguments, top is 3. False ends the whole build, so steps already
// added by a failing entry do no harm.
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

// Adds no step. The value just refers to the record's rows, and costs a copy only if a later write
// touches them while it is still on the stack.
bool TParticleBatchPlan::TBuilder::AddMemberRead(const FGetParticleParam& read, int top) {
    if (read.GetOffset() < 0 || !InRecord(read.RecordIndex(), read.GetSize())) return false;
    TValue value;
    value.size = read.GetSize();
    value.row = {TRegion::kRecord, read.RecordIndex()};
    value.cached = true;
    return Push(top, value);
}

bool TParticleBatchPlan::TBuilder::AddAssign(int top) {
    const TValue value = m_values[top];
    const TValue& offset = m_values[top + 1];
    // The target must be known now, because a step's rows are the same for every lane and every
    // tile.
    if (offset.size < 1 || !offset.constant) return false;
    const int at = FAssign::TargetIndex(offset.constant);
    if (at < 0 || !InRecord(at, value.size)) return false;
    if (!WriteInPlace(top, value, at)) {
        // The older values must be saved before the copy is added, since the copy overwrites the
        // rows they still refer to.
        KeepValues(top, at, value.size);
        Copy(value.row, {TRegion::kRecord, at}, value.size);
    }
    // An assignment leaves no result, so its arguments go and nothing is pushed.
    Drop(top);
    return true;
}

// Saves a copy step by pointing the last step's output at the record. It works only when that step
// is a function whose result is this value; a constant or a member read has no such step in the
// body.
bool TParticleBatchPlan::TBuilder::WriteInPlace(int top, const TValue& value, int at) {
    // The value must be what the last step just wrote into the stack's rows.
    if (m_body.empty() || value.row.region != TRegion::kStack) return false;
    TOp& producer = m_body.back();
    if (!producer.function || !(producer.out == value.row)) return false;
    // Functions may write over their first argument's rows, component for component, and over no
    // other argument's; no value still on the stack may show the rows written.
    for (size_t j = 0; j < producer.argRows.size(); ++j) {
        const TRow row = producer.argRows[j];
        if (row.region != TRegion::kRecord) continue;
        // With a target of rows 4 to 6, an argument that starts at row 7 is apart, and a first
        // argument that starts at row 4 is aligned. One that starts at row 5 overlaps out of step,
        // so the copy is used instead.
        const bool apart = row.index >= at + value.size || row.index + producer.sizes[j] <= at;
        const bool aligned = j == 0 && row.index == at;
        if (!apart && !aligned) return false;
    }
    // KeepValues could not help here: its copies would be added behind the producer, after the old
    // rows had been overwritten.
    for (int i = 0; i < top; ++i)
        if (Overlaps(m_values[i], at, value.size)) return false;
    producer.out = {TRegion::kRecord, at};
    return true;
}

// Writes one float of the record and leaves the written value on the stack. That result refers to
// the record's row, so a later write to the same row makes KeepValues save it first.
bool TParticleBatchPlan::TBuilder::AddNewIndex(int top) {
    const TValue& member = m_values[top];
    const TValue& k = m_values[top + 1];
    const TValue value = m_values[top + 2];
    if (member.size != 1 || k.size != 1 || value.size != 1 || !member.constant || !k.constant) return false;
    const int64_t at = FNewIndex::TargetIndex(member.constant[0], k.constant[0]);
    if (!InRecord(at, 1)) return false;
    const TRow target = {TRegion::kRecord, static_cast<int>(at)};
    KeepValues(top, target.index, 1);
    Copy(value.row, target, 1);
    TValue written;
    written.size = 1;
    written.row = target;
    written.cached = true;
    return Push(top, written);
}

// Like a member read of size 1: with both arguments constant the place is a fixed row, and no step
// is needed.
bool TParticleBatchPlan::TBuilder::AddIndex(int top) {
    const TValue& member = m_values[top];
    const TValue& k = m_values[top + 1];
    if (member.size != 1 || k.size != 1 || !member.constant || !k.constant) return false;
    // A function member's components come from running the function: particle by particle.
    if (FIndex::IsFunctionMember(member.constant[0])) return false;
    const int64_t at = FIndex::RecordIndex(member.constant[0], FIndex::ComponentNumber(k.constant[0]));
    if (!InRecord(at, 1)) return false;
    TValue value;
    value.size = 1;
    value.row = {TRegion::kRecord, static_cast<int>(at)};
    value.cached = true;
    return Push(top, value);
}

bool TParticleBatchPlan::TBuilder::AddFunction(TParticleFunction* function, int top, int count) {
    TOp op;
    op.function = function;
    // Uniform needs a function that does not act on the particle and arguments that are all
    // uniform. Without arguments the function alone decides. Record reads are never uniform, so
    // the prologue never touches record rows.
    bool uniform = !function->ActsOnParticle();
    for (int j = 0; j < count; ++j) {
        const TValue& arg = m_values[top + j];
        op.argRows.push_back(arg.row);
        op.sizes.push_back(static_cast<uint8_t>(arg.size));
        op.constants.push_back(arg.constant);
        uniform = uniform && arg.uniform;
    }
    // A negative size means that the function cannot run on a batch with these arguments, which
    // rules out the plan.
    const int size = function->BatchSize(count, op.sizes.data(), op.constants.data());
    if (size < 0) return false;
    TValue value;
    value.size = size;
    value.uniform = uniform;
    if (function->IsA(&FPush::ClassId)) value.constant = static_cast<const FPush*>(function)->GetValues();
    if (uniform) {
        // Uniform rows are handed out one after the other and never reused, because the whole
        // prologue runs before the body and each result must last for the pass. Results of sizes 3
        // and 1 get rows 0 to 2 and row 3.
        value.row = {TRegion::kUniform, m_uniformRows};
        m_uniformRows += size;
    } else {
        // The result starts at the row where the first argument's stack space starts, so a step
        // may write over its first argument.
        value.row = {TRegion::kStack, m_offsets[top]};
    }
    op.out = value.row;
    (uniform ? m_prologue : m_body).push_back(std::move(op));
    return Push(top, value);
}

// Every value reserves stack rows at its offset, even when it lives in the record or in uniform
// rows. KeepValues relies on that space being free when it moves a value there. The limits are
// checked before anything changes; 255 is the largest size that fits the byte in a step's sizes.
bool TParticleBatchPlan::TBuilder::Push(int top, const TValue& value) {
    const int offset = m_offsets[top];
    if (top >= TParticleStack::kMaxValues || value.size > 255 ||
        offset + value.size > TParticleStack::kMaxFloats)
        return false;
    m_values.resize(top);
    m_values.push_back(value);
    m_offsets.resize(top + 1);
    m_offsets.push_back(offset + value.size);
    m_maxStackFloats = std::max(m_maxStackFloats, offset + value.size);
    return true;
}

void TParticleBatchPlan::TBuilder::Drop(int top) {
    m_values.resize(top);
    m_offsets.resize(top + 1);
}

// For example, a value in record rows 2 to 4 is copied to its reserved stack rows when row 4 is
// about to be written. It then no longer counts as cached, so further writes leave it alone.
void TParticleBatchPlan::TBuilder::KeepValues(int top, int first, int count) {
    for (int i = 0; i < top; ++i) {
        TValue& value = m_values[i];
        if (!Overlaps(value, first, count)) continue;
        const TRow own = {TRegion::kStack, m_offsets[i]};
        Copy(value.row, own, value.size);
        value.row = own;
        value.cached = false;
    }
}

void TParticleBatchPlan::TBuilder::Copy(TRow from, TRow to, int rows) {
    if (rows <= 0 || from == to) return;
    TOp op;
    op.copyFrom = from;
    op.out = to;
    op.copyRows = rows;
    m_body.push_back(std::move(op));
}

std::unique_ptr<TParticleBatchPlan> TParticleBatchPlan::TBuilder::Finish() {
    std::unique_ptr<TParticleBatchPlan> plan(new TParticleBatchPlan());
    plan->m_area.assign(static_cast<size_t>(m_maxStackFloats + m_uniformRows) * kLanes, 0.0f);
    plan->m_prologue = std::move(m_prologue);
    plan->m_body = std::move(m_body);
    // The calls take pointers into each step's own vectors, so this waits until the steps are in
    // the plan. Neither list may grow or be reordered from here on.
    for (auto* ops : {&plan->m_prologue, &plan->m_body}) {
        for (TOp& op : *ops) {
            op.args.assign(op.argRows.size(), nullptr);
            op.call.argCount = static_cast<int>(op.args.size());
            op.call.args = op.args.data();
            op.call.sizes = op.sizes.data();
            op.call.constants = op.constants.data();
            op.call.keepAlive = plan->m_keepAlive;
        }
    }
    // Rows outside the record do not move; record rows follow the tile.
    plan->m_uniformBase = m_maxStackFloats;
    // Without a tile, record addresses stay null, but stack and uniform rows get their final ones.
    // BeginPass can therefore run before any tile is known.
    plan->Bind(nullptr);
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

// With a uniform base of 10, uniform row 2 starts at float (10 + 2) * 64 = 768 of the area.
float* TParticleBatchPlan::RowAddress(const TRow& row) {
    float* base = row.region == TRegion::kRecord ? m_tile
                  : row.region == TRegion::kStack
                      ? m_area.data()
                      : m_area.data() + static_cast<size_t>(m_uniformBase) * kLanes;
    return base ? base + static_cast<size_t>(row.index) * kLanes : nullptr;
}

void TParticleBatchPlan::Bind(float* tile) {
    m_tile = tile;
    // Later bindings only rewrite the noted slots. A plan that uses no record rows has both lists
    // empty and takes the full loop again, which sets the same addresses.
    if (!m_recordSlots.empty() || !m_recordOuts.empty()) {
        for (const auto& [slot, row] : m_recordSlots)
            *slot = tile + static_cast<size_t>(row) * kLanes;
        for (const auto& [slot, row] : m_recordOuts)
            *slot = tile + static_cast<size_t>(row) * kLanes;
        // The call holds its own copy of the output address, so it must follow op.to. The prologue
        // has no record outputs and needs no update.
        for (TOp& op : m_body)
            op.call.out = op.to;
        return;
    }
    // The first binding: every row, and where the record's rows are used.
    for (auto* ops : {&m_prologue, &m_body}) {
        for (TOp& op : *ops) {
            op.to = RowAddress(op.out);
            // Notes the address of the field itself, which stays valid only while the steps keep
            // their place in the vector.
            if (op.out.region == TRegion::kRecord) m_recordOuts.push_back({&op.to, op.out.index});
            if (!op.function) {
                op.from = RowAddress(op.copyFrom);
                if (op.copyFrom.region == TRegion::kRecord)
                    m_recordSlots.push_back({&op.from, op.copyFrom.index});
                continue;
            }
            for (size_t j = 0; j < op.argRows.size(); ++j) {
                op.args[j] = RowAddress(op.argRows[j]);
                if (op.argRows[j].region == TRegion::kRecord)
                    m_recordSlots.push_back({&op.args[j], op.argRows[j].index});
            }
            op.call.out = op.to;
        }
    }
}

void TParticleBatchPlan::BeginPass(uint32_t elapsedMs) {
    const float ms = static_cast<float>(elapsedMs);
    // The order matters: a uniform step may read the rows of an earlier one.
    for (TOp& op : m_prologue) {
        op.call.elapsedMs = ms;
        op.function->EvaluateBatch(op.call);
    }
    for (TOp& op : m_body)
        op.call.elapsedMs = ms;
}

void TParticleBatchPlan::Run(float* tile) {
    if (tile != m_tile) Bind(tile);
    // Each tile starts with all lanes alive, so an expiry in the previous tile does not carry
    // over.
    std::fill_n(m_keepAlive, kLanes, 1u);
    for (const TOp& op : m_body) {
        if (op.function)
            op.function->EvaluateBatch(op.call);
        else
            std::memmove(op.to, op.from, static_cast<size_t>(op.copyRows) * kLanes * sizeof(float));
    }
}

} // namespace TS50
