#include "editor/frm_Calvoro_Preview.h"

#include <QTreeView>
#include <optional>

#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Pointers.h"
#include "editor/frm_Calvoro.h"
#include "layout/frm_Preview.h"
#include "layout/mod_Alignment.h"
#include "platform/Services.h"

namespace {

constexpr int kHourglass = 11;

// What the preview asks of the main window and of the view-field rules, for as long as it is open.
// It lives as a child of the preview window, so it goes when the preview goes.
class CalvoroPreviewHost : public QObject, public PreviewHost {
  public:
    explicit CalvoroPreviewHost(frm_Calvoro& window) : window_(window) {}
    const DesignTree& designTree() const override { return window_.tree(); }
    bool gbFieldIsPresent(int32_t lIndex, DesignNode nField, bool bSingleOcc) const override {
        return window_.gbFieldIsPresent(lIndex, nField, bSingleOcc);
    }
    bool gbIsViewField(int32_t lIndex, DesignNode nField) const override {
        int viewType = 0;
        int parent = 0;
        return ::gbIsViewField(window_.tree(), lIndex, nField, std::nullopt, viewType, parent);
    }
    void SetFocusToNode(QString& sKey) override { window_.SetFocusToNode(sKey); }
    void previewClosed() override {
        window_.mToggleEnablingCVR();
        gbPreviewOpen = false;
        window_.activateWindow();
        window_.tvwGroups()->setFocus();
    }

  private:
    frm_Calvoro& window_;
};

// A form that puts its groups on pages shows no fields beside them: the developer is told once.
void warnOfFieldsBesidePages() {
    const GroupDefinition* root = groupAt(0);
    if (!root || !root->bNewPage) return;
    int32_t g = int32_t(root->lChildGroup) - 1;
    // The chain of top-level groups; a chain that runs longer than the groups is a corrupt one.
    for (std::size_t steps = 0; g > 0 && steps < gaGroups.size(); ++steps) {
        const GroupDefinition* group = groupAt(g);
        if (!group) return;
        if (group->bVirtualGroup) {
            gGLOB_ShowMessage(2, 32, 48);
            return;
        }
        g = int32_t(group->lNextGroup) - 1;
    }
}

void preview(frm_Calvoro& window, bool singleOcc) {
    platform::dialogs().setMousePointer(kHourglass);
    gbPreviewRunning = true;
    // Cleared whichever way the command ends: the structure update does nothing while it is set.
    struct ClearRunning {
        ~ClearRunning() { gbPreviewRunning = false; }
    } clearRunning;
    gbPreviewSingleOcc = singleOcc;
    gGLOB_ShowMessage(4, 7, -1);
    gALIGN_AlignForm(window.tree());
    if (singleOcc) warnOfFieldsBesidePages();
    mShowPreview(window);
}

}  // namespace

void mnuOPreview_Click(frm_Calvoro& window) {
    preview(window, true);
}

void mnuOPreviewMO_Click(frm_Calvoro& window) {
    preview(window, false);
}

void mShowPreview(frm_Calvoro& window) {
    window.mToggleEnablingCVR();
    gbPreviewOpen = true;
    auto* host = new CalvoroPreviewHost(window);
    auto* previewWindow = new frm_Preview(*host, &window);
    host->setParent(previewWindow);
    try {
        previewWindow->Form_Load();
    } catch (...) {
        // A build that broke off leaves no hidden preview behind that keeps the main window off.
        previewWindow->Form_Unload();
        delete previewWindow;
        throw;
    }
    previewWindow->show();
    previewWindow->activateWindow();
}
