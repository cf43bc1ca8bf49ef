#include "core/mod_Calvoro_FieldOrder.h"

#include <algorithm>
#include <limits>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"

bool gbRenumberOmods = false;
bool gbOmodsOverflow = false;

namespace {

constexpr int32_t kOmodStep = 10;
constexpr int32_t kRenumberThreshold = 32000;
constexpr int32_t kMaxOmod = std::numeric_limits<int16_t>::max();

int16_t markOf(bool outOfOrder) {
    return outOfOrder ? int16_t(-1) : int16_t(0);
}

// The repair over the numbers of entries 1 .. U in tree order (o[0] = 0 stands before the first).
// A run of entries out of order is spread evenly over the gap up to the next entry in order when there
// is room, and otherwise the run and everything after it is packed tightly.
class OrderRepair {
  public:
    explicit OrderRepair(std::vector<int32_t>& numbers) : o_(numbers), u_(int32_t(numbers.size()) - 1) {}

    void run() {
        int32_t cur = 0;
        int32_t bad = 0;
        int32_t last = 0;
        while (cur < u_) {
            ++cur;
            const bool outOfOrder = !(o_[cur] < o_[cur < u_ ? cur + 1 : u_]);
            gaFieldOrder[size_t(cur)].bOutOfOrder = markOf(outOfOrder);
            if (outOfOrder) ++bad;
            if (bad == 0) {
                last = cur;
                continue;
            }
            if (cur + 1 != u_ && outOfOrder) continue;
            // The run is every entry between last and cur. After a spread the entry at cur is not
            // counted as out of order but can still start the next run, so its length, not the count
            // of entries out of order, decides whether the run fits into the gap.
            const int32_t length = cur - 1 - last;
            const int64_t gap = int64_t(o_[cur]) - o_[last];
            if (cur + 1 < u_ && length < gap) {
                spread(last, cur, spreadStep(gap, bad, length));
            } else {
                cur = compact(last, cur);
            }
            bad = 0;
        }
    }

  private:
    // The gap shared out among the entries out of order, rounded to the nearest (halves to the even
    // neighbour). Where that step would carry the run's last number up to the entry at cur, the safe
    // step, rounded down over the run's length, keeps every number unique.
    static int32_t spreadStep(int64_t gap, int32_t bad, int32_t length) {
        const int64_t parts = int64_t(bad) + 1;
        int64_t step = gap / parts;
        const int64_t twice = 2 * (gap % parts);
        if (twice > parts || (twice == parts && step % 2 == 1)) ++step;
        if (step * length >= gap) step = gap / (int64_t(length) + 1);
        return static_cast<int32_t>(step);
    }

    void spread(int32_t& last, int32_t cur, int32_t step) {
        for (int32_t j = last + 1; j < cur; ++j) setFrom(j, j - 1, step, last);
    }

    // Returns the new cur.
    int32_t compact(int32_t& last, int32_t cur) {
        for (int32_t j = last + 1; j < cur; ++j) setFrom(j, j - 1, 1, last);
        int32_t j = cur;
        while (!(o_[j] >= o_[last] + 1 && j >= u_)) {
            setFrom(j, last, 1, last);
            ++j;
            if (j > u_) break;
        }
        return j - 1;
    }

    void setFrom(int32_t j, int32_t from, int32_t step, int32_t& last) {
        o_[j] = o_[from] + step;
        gaFieldOrder[size_t(j)].bOutOfOrder = 0;
        last = j;
    }

    std::vector<int32_t>& o_;
    const int32_t u_;
};

std::vector<int32_t> listAndRepair(const DesignTree& tree) {
    gaFieldOrder.assign(1, FieldOrderEntry{});
    std::vector<int32_t> numbers(1, 0);
    int32_t nextEntry = 1;
    int32_t maxOmod = 0;
    const DesignNode root = tree.find(QStringLiteral("g_0"));
    if (root) gCALV_BuildFieldOrder(tree, root, nextEntry, maxOmod, numbers);
    numbers.resize(gaFieldOrder.size());
    OrderRepair(numbers).run();
    return numbers;
}

bool allFit(const std::vector<int32_t>& numbers) {
    return std::all_of(numbers.begin(), numbers.end(), [](int32_t n) { return n <= kMaxOmod; });
}

// A number that cannot be held is left 0, "no field" in every link, and the save refuses.
void writeBack(const std::vector<int32_t>& numbers) {
    for (size_t i = 1; i < gaFieldOrder.size(); ++i) {
        const bool fits = numbers[i] <= kMaxOmod;
        if (!fits) gbOmodsOverflow = true;
        const auto omod = static_cast<int16_t>(fits ? numbers[i] : 0);
        gaFieldOrder[i].nOmod = omod;
        if (FieldDefinition* f = fieldAt(gaFieldOrder[i].lFieldId)) f->nOmod = omod;
    }
}

}  // namespace

void gCALV_ResetFieldOrderState() {
    gbRenumberOmods = false;
    gbOmodsOverflow = false;
}

bool gCALV_bPreviousIsField(const DesignTree& tree, DesignNode node) {
    const DesignNode previous = tree.previous(node);
    return previous && gCALV_bIsFieldKey(tree.key(previous));
}

void gCALV_BuildFieldOrder(const DesignTree& tree, DesignNode node, int32_t& nextEntry, int32_t& maxOmod,
                           std::vector<int32_t>& numbers) {
    const int children = tree.childCount(node);
    DesignNode child = tree.firstChild(node);
    for (int n = 0; n < children && child; ++n, child = tree.next(child)) {
        const QString key = tree.key(child);
        FieldDefinition* f = gCALV_bIsFieldKey(key) ? fieldAt(gCALV_lIndexOfKey(key)) : nullptr;
        if (f && f->lFieldId > 0 && nextEntry >= 1) {
            if (int32_t(gaFieldOrder.size()) <= nextEntry) gaFieldOrder.resize(size_t(nextEntry) + 1);
            if (int32_t(numbers.size()) <= nextEntry) numbers.resize(size_t(nextEntry) + 1);
            FieldOrderEntry& entry = gaFieldOrder[size_t(nextEntry)];
            entry.lFieldId = gCALV_lIndexOfKey(key);
            maxOmod = std::max(maxOmod, int32_t(f->nOmod));
            if (maxOmod > kRenumberThreshold) gbRenumberOmods = true;
            int32_t omod = f->nOmod;
            if (omod == 0) {
                maxOmod += kOmodStep;
                omod = maxOmod;
                if (omod <= kMaxOmod) f->nOmod = static_cast<int16_t>(omod);
            }
            entry.nOmod = static_cast<int16_t>(std::min(omod, kMaxOmod));
            numbers[size_t(nextEntry)] = omod;
            entry.bOutOfOrder = 0;
            ++nextEntry;
        }
        if (tree.childCount(child) > 0) gCALV_BuildFieldOrder(tree, child, nextEntry, maxOmod, numbers);
    }
}

void mRenumberFieldOrder(const DesignTree& tree) {
    gbOmodsOverflow = false;
    std::vector<int32_t> numbers = listAndRepair(tree);
    if (!allFit(numbers)) {
        // Rather than wrap, hand out every number afresh in tree order.
        for (size_t i = 1; i < gaFieldOrder.size(); ++i)
            if (FieldDefinition* f = fieldAt(gaFieldOrder[i].lFieldId)) f->nOmod = 0;
        numbers = listAndRepair(tree);
    }
    writeBack(numbers);
}
