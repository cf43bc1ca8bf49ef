#pragma once
// A design tree with its records, the form's identity, and the demo server in process for the
// look-ups that a paste runs after it created its records.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <memory>

#include "clipboard/mod_Clipboard.h"
#include "clipboard/mod_Clipboard_Paste.h"
#include "clipboard/mod_Clipboard_Xml.h"
#include "core/mod_Global_Log.h"
#include "core/pointers_fixture.h"
#include "engine/InProcessAutomation.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"
#include "support/TestDatabase.h"

namespace cliptest {

using fixture::F;
using fixture::G;

// Records what the paste asks of the window; inserts no nodes.
struct RecordingTarget : ClipboardPasteTarget {
    bool fieldAllowed = true;
    int groupLevel = 1;
    QStringList calls;
    bool mbFieldPasteAllowed() override { return fieldAllowed; }
    int miPastedGroupLevel() override { return groupLevel; }
    void mPasteGroups(int index) override { calls << QStringLiteral("groups %1").arg(index); }
    void mPasteFields(int index) override { calls << QStringLiteral("fields %1").arg(index); }
    // Without nodes the records place as they stand; the window's own check is tried on the window.
    bool mbPastedPlacementFits(QString&) override { return true; }
    void mRemovePastedNodes(const QString& key) override { calls << QStringLiteral("remove %1").arg(key); }
};

// Every value of an element, in the order of the text.
inline QStringList valuesOf(const QString& text, const QString& tag) {
    QStringList out;
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(tag));
    for (auto it = re.globalMatch(text); it.hasNext();) out << it.next().captured(1);
    return out;
}

// The check value a text must carry, worked out here on its own: the definition's length once the
// five entities are read, times the multiplier.
inline QString restamped(QString text) {
    const qsizetype from = text.indexOf("<definition>") + 12;
    const qsizetype to = text.indexOf("</definition>");
    QString content = text.mid(from, to - from);
    for (const char* e : {"&lt;", "&gt;", "&apos;", "&quot;"}) content.replace(e, "x");
    content.replace("&amp;", "&");
    const qsizetype o = text.indexOf("<cvr_id>") + 8;
    const qsizetype c = text.indexOf("</cvr_id>");
    return text.replace(o, c - o, QStringLiteral(" %1").arg(content.size() * kClipCheckMultiplier));
}

class ClipboardTest : public DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        gCLIP_ResetState();
        gsPackage = "ab";
        gsVersion = "7.2 ";
        gsRelease = "a ";
        gsCustomization = "    ";
        gsModule = "abc";
        gsFormCode = "1000f0001";
        gsFormKeyLanguage = "2";
        gsUserLanguage = "2";
    }
    void TearDown() override {
        gZINT_ResetState();
        gCALV_ResetLookupState();
        gCLIP_ResetState();
        gGLOB_ResetRunState();
        DesignTest::TearDown();
    }
    // The look-ups after a paste ask the stand-in server.
    void connectServer() {
        gZGLOB_InitTableLayouts();
        db = std::make_unique<TestDatabase>();
        goZarnObject = std::make_unique<devserver::InProcessAutomation>(
            db->path(), devserver::ServerOptions{.testMode = true, .headless = true});
    }
    // A group of the form (index 3, number 4) between groups 3 and 5, holding one field.
    void buildAddressGroup() {
        fixture::build(tree, G(0, {G(2), G(3, {F(7, 120)}), G(4)}));
        GroupDefinition& group = g(3);
        group.sLabelCode = "abc.address";
        group.bShowGroupBox = true;
        group.bGroupInSingleOcc = true;
        group.iGroupWidth = 1;
        FieldDefinition& field = f(7);
        field.sFieldName = "ababc040.cstnr";
        field.sDomainPackage = "ab";
        field.sDomainCode = "cstnr";
        field.lFieldType = 1;
        field.iElement = 1;
        field.sLabelCode = "abc.cstnr";
        field.sLabelDescSO = "Customer";
        field.sLabelDescMO = "Cust. No. & Name";
        field.lLabelPosition = 1;
        field.iLabelLengthSO = 8;
        field.iLabelHeightSO = 1;
        field.iLabelLengthMO = 16;
        field.iLabelHeightMO = 1;
        field.bLinkDisplFormatToDomain = field.bLinkMaxInpLenToDomain = field.bLinkMaxDisplLenToDomain = true;
        field.iMaxInpLen = field.iMaxDispLen = field.iFieldLength = 6;
        field.iStartPosOfString = 1;
        field.bEchoField = field.bMandatoryInput = true;
        field.nZoomField = 1;
        field.nTableNrOfElements = 1;
        field.sInpRefExpr = "1";
        field.bFieldInSingleOcc = field.bFieldInMultiOcc = field.bInGrid = true;
        field.lControl = 0;
        field.iDataAli = 2;
        // Positions are the alignment's: the clipboard form leaves them out.
        field.iFieldXPos = 33;
    }

    QString clipboardText() const { return platform_.clipboard->text(); }
    void setClipboardText(const QString& text) { platform_.clipboard->setText(text); }
    GroupDefinition& g(int index) { return gaGroups[size_t(index)]; }
    FieldDefinition& f(int index) { return gaFields[size_t(index)]; }

    std::unique_ptr<TestDatabase> db;
};

}  // namespace cliptest
