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

// Numbers the fields without one: each takes 10 above the highest number met before it. A number
// above 32000 met on the way asks for a full renumbering; the test comes before the 10 is added, so
// only a later field can raise it.
void numberTheUnnumbered(std::vector<int32_t>& o, bool& renumberPending) {
    int32_t maxOmod = 0;
    for (size_t i = 1; i < o.size(); ++i) {
        maxOmod = std::max(maxOmod, o[i]);
        if (maxOmod > kRenumberThreshold) renumberPending = true;
        if (o[i] == 0) {
            maxOmod += kOmodStep;
            o[i] = maxOmod;
        }
    }
}

// The repair over the numbers of entries 1 .. U in tree order (o[0] = 0 stands before the first).
// A run of entries out of order is spread evenly over the gap up to the next entry in order when there
// is room, and otherwise the run and everything after it is packed tightly.
class OrderRepair {
  public:
    OrderRepair(std::vector<int32_t>& numbers, std::vector<int16_t>& marks)
        : o_(numbers), marks_(marks), u_(int32_t(numbers.size()) - 1) {}

    void run() {
        int32_t cur = 0;
        int32_t bad = 0;
        int32_t last = 0;
        while (cur < u_) {
            ++cur;
            const bool outOfOrder = !(o_[cur] < o_[cur < u_ ? cur + 1 : u_]);
            marks_[size_t(cur)] = markOf(outOfOrder);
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
        marks_[size_t(j)] = 0;
        last = j;
    }

    std::vector<int32_t>& o_;
    std::vector<int16_t>& marks_;
    const int32_t u_;
};

void numberAndRepair(FieldNumbering& n) {
    numberTheUnnumbered(n.numbers, n.renumberPending);
    n.outOfOrder.assign(n.numbers.size(), 0);
    OrderRepair(n.numbers, n.outOfOrder).run();
}

bool allFit(const std::vector<int32_t>& numbers) {
    return std::all_of(numbers.begin(), numbers.end(), [](int32_t n) { return n <= kMaxOmod; });
}

// The fields below the node in tree order, as entries of gaFieldOrder from entry 1 on, with the number
// each holds.
void listFields(const DesignTree& tree, DesignNode node, std::vector<int32_t>& numbers) {
    const int children = tree.childCount(node);
    DesignNode child = tree.firstChild(node);
    for (int n = 0; n < children && child; ++n, child = tree.next(child)) {
        const QString key = tree.key(child);
        const FieldDefinition* f = gCALV_bIsFieldKey(key) ? fieldAt(gCALV_lIndexOfKey(key)) : nullptr;
        if (f && f->lFieldId > 0) {
            gaFieldOrder.push_back(FieldOrderEntry{f->nOmod, gCALV_lIndexOfKey(key), 0});
            numbers.push_back(f->nOmod);
        }
        if (tree.childCount(child) > 0) listFields(tree, child, numbers);
    }
}

}  // namespace

FieldNumbering gCALV_NumberFields(std::vector<int32_t> own) {
    FieldNumbering n;
    n.numbers = std::move(own);
    if (n.numbers.empty()) n.numbers.push_back(0);
    n.numbers[0] = 0;
    numberAndRepair(n);
    if (!allFit(n.numbers)) {
        // Rather than wrap, hand out every number afresh in tree order.
        std::fill(n.numbers.begin(), n.numbers.end(), 0);
        numberAndRepair(n);
    }
    // A number that cannot be held is left 0, "no field" in every link, and the save refuses.
    for (int32_t& number : n.numbers)
        if (number > kMaxOmod) {
            number = 0;
            n.overflow = true;
        }
    return n;
}

bool gCALV_bMostFieldsChanged(int32_t changed, int32_t used) {
    return int64_t(changed) * 5 > int64_t(used) * 4;
}

void gCALV_ResetFieldOrderState() {
    gbRenumberOmods = false;
    gbOmodsOverflow = false;
}

bool gCALV_bPreviousIsField(const DesignTree& tree, DesignNode node) {
    const DesignNode previous = tree.previous(node);
    return previous && gCALV_bIsFieldKey(tree.key(previous));
}

void mRenumberFieldOrder(const DesignTree& tree) {
    gaFieldOrder.assign(1, FieldOrderEntry{});
    std::vector<int32_t> own(1, 0);
    const DesignNode root = tree.find(QStringLiteral("g_0"));
    if (root) listFields(tree, root, own);
    const FieldNumbering numbering = gCALV_NumberFields(std::move(own));
    if (numbering.renumberPending) gbRenumberOmods = true;
    gbOmodsOverflow = numbering.overflow;
    for (size_t i = 1; i < gaFieldOrder.size(); ++i) {
        const auto omod = static_cast<int16_t>(numbering.numbers[i]);
        gaFieldOrder[i].nOmod = omod;
        gaFieldOrder[i].bOutOfOrder = numbering.outOfOrder[i];
        if (FieldDefinition* f = fieldAt(gaFieldOrder[i].lFieldId)) f->nOmod = omod;
    }
}
