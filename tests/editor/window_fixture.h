#pragma once
// The main window on its own records: a fixture that fills the record arrays by hand and builds the
// tree from them, shared by the window tests.
#include <gtest/gtest.h>

#include <QAction>
#include <QStringList>
#include <memory>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"
#include "support/FakePlatform.h"
#include "support/RecordHooks.h"

// Groups: index = Grpi - 1. Fields: index = field id, nOmod = 10 * id unless given.
class WindowTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gCVR_ResetWindowState();
        gaGroups.assign(1, GroupDefinition{});
        gaFields.assign(1, FieldDefinition{});
        gaDomains.assign(1, DomainDefinition{});
        giNrOfFields = 0;
        gsPackage = "zz";
        gsModule = "mod";
        gsFormCode = "form";
        gsAccessMode = "w";
        gaGroups[0].Grpi = 1;
        gaGroups[0].sFrameDesc = "root";
        window = std::make_unique<frm_Calvoro>();
        bindServicesWithoutServer();
        testsupport::bindRecordHooksWithoutWindow();
    }
    // A bare window has no start-up and no server: the fixture binds what the window calls, as a
    // server that knows no labels (a label reads as its code), no enumerations and no domains, and
    // has nothing to fetch in bulk. Tests replace single services where the texts matter.
    static void bindServicesWithoutServer() {
        CalvoroWindowServices& s = gCVR_Services();
        s.getLabel = [](const QString& code) { return code; };
        s.scriptModule = [] { return QString(); };
        s.formTypeChecked = [] { return false; };
        s.newRecord = [](const QString&, QString&) { return -1; };
        s.groupLabels = [](const QString&, QString&, QString&) { return false; };
        s.enumDescription = [](const QString&, int) { return QString(); };
        s.fieldTypeName = [](int) { return QString(); };
        s.domainDisplayText = [](int) { return QString(); };
        s.isMainTableField = [](int) { return false; };
        s.fillFieldLabels = [](bool) {};
        s.fillGroupLabels = [] {};
        s.fillDomains = [] {};
        s.fillEnumSets = [] {};
        s.rebuildPointers = [] {};
    }
    void TearDown() override {
        window.reset();
        gCVR_ResetWindowState();
        PlatformTest::TearDown();
    }
    GroupDefinition& group(int index, int parent, int previous = 0, int next = 0) {
        if (int(gaGroups.size()) <= index) gaGroups.resize(size_t(index + 1));
        GroupDefinition& g = gaGroups[size_t(index)];
        g.Grpi = int16_t(index + 1);
        g.lParentGroup = int16_t(parent);
        g.lPreviousGroup = int16_t(previous);
        g.lNextGroup = int16_t(next);
        g.sFrameDesc = QString("G%1").arg(index);
        return g;
    }
    FieldDefinition& field(int id, int grpi, int next = 0) {
        if (int(gaFields.size()) <= id) gaFields.resize(size_t(id + 1));
        giNrOfFields = int16_t(std::max<int>(giNrOfFields, id));
        FieldDefinition& f = gaFields[size_t(id)];
        f.lFieldId = int16_t(id);
        f.nOmod = int16_t(10 * id);
        f.Grpi = int16_t(grpi);
        f.lNextField = int16_t(next);
        f.sFieldName = QString("fld%1").arg(id);
        f.sDomainPackage = "zz";
        f.sDomainCode = "dom";
        f.sLabelDescSO = QString("Label %1").arg(id);
        return f;
    }
    // The design load lists every field in the field order; the tree follows links through it.
    void fillTree() {
        gaFieldOrder.assign(1, FieldOrderEntry{});
        for (int id = 1; id < int(gaFields.size()); ++id)
            if (gaFields[size_t(id)].lFieldId > 0)
                gaFieldOrder.push_back({gaFields[size_t(id)].nOmod, id, 0});
        window->mFillTree();
    }
    // The tree as text: key(children) in display order.
    QString shape(DesignNode node = {}) {
        DesignTree& tree = window->tree();
        if (!node) node = tree.firstTopNode();
        QString text = tree.key(node);
        if (tree.childCount(node) == 0) return text;
        QStringList children;
        for (int i = 0; i < tree.childCount(node); ++i) children << shape(tree.child(node, i));
        return text + "(" + children.join(",") + ")";
    }
    // What the enabling rules say; a command that is not built stays off on the screen all the same.
    bool enabled(Command item) { return window->mbItemOnByRules(item); }
    bool buttonEnabled(Command key) { return window->mbButtonOnByRules(key); }
    std::unique_ptr<frm_Calvoro> window;
};
