#pragma once
// Small forms for the preview: the alignment's form builder with every group and field in both
// views and with label texts, a host that answers as the main window would from the records, and
// the build of the preview model with fixed screen figures.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "core/mod_Enumerate.h"
#include "core/mod_Registry.h"
#include "layout/AlignmentFixture.h"
#include "layout/frm_Preview_Model.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "support/FakePlatform.h"

// Answers from the records: a field is present by its view flag, a view field by its own flag.
class RecordPreviewHost : public PreviewHost {
  public:
    explicit RecordPreviewHost(const DesignTree& tree) : tree_(tree) {}
    const DesignTree& designTree() const override { return tree_; }
    bool gbFieldIsPresent(int32_t lIndex, DesignNode, bool bSingleOcc) const override {
        const FieldDefinition& f = gaFields[std::size_t(lIndex)];
        return bSingleOcc ? f.bFieldInSingleOcc : f.bFieldInMultiOcc;
    }
    bool gbIsViewField(int32_t lIndex, DesignNode) const override {
        return gaFields[std::size_t(lIndex)].bIsViewField;
    }
    void SetFocusToNode(QString& sKey) override { focused << sKey; }
    void previewClosed() override { ++closed; }

    QStringList focused;
    int closed = 0;

  private:
    const DesignTree& tree_;
};

// The constant count of a domain and the texts of its constants from 1.
inline void setConstants(int domain, int count, const QStringList& texts) {
    gaDomains[std::size_t(domain)].nNrOfConstants = int16_t(count);
    for (int i = 0; i < texts.size(); ++i)
        gaDomains[std::size_t(domain)].asConstantDesc[std::size_t(i + 1)] = texts[i];
}

class PreviewTest : public PlatformTest {
  protected:
    // 15 twips to the pixel, an 8-pixel widest character, a screen of 1920 x 1200 pixels.
    static constexpr PreviewMetrics kMetrics{15.0, 8, 28800, 18000};

    void SetUp() override {
        PlatformTest::SetUp();
        form = std::make_unique<FormBuilder>();
        gaGroups[0].bGroupInSingleOcc = gaGroups[0].bGroupInMultiOcc = true;
        host = std::make_unique<RecordPreviewHost>(form->tree);
    }
    void TearDown() override {
        host.reset();
        form.reset();
        gGLOB_ResetCoreState();
        gALIGN_ResetState();
        PlatformTest::TearDown();
    }

    // A group in both views, counted as a sub-group of its parent.
    DesignNode group(DesignNode parent, bool box = false, Align align = Align::Default) {
        const DesignNode node = form->group(parent, align, box);
        GroupDefinition& g = gaGroups.back();
        g.bGroupInSingleOcc = g.bGroupInMultiOcc = true;
        g.sFrameDesc = QStringLiteral(" Frame %1 ").arg(gaGroups.size() - 1);
        g.sTabDesc = QStringLiteral(" Tab %1 ").arg(gaGroups.size() - 1);
        ++gaGroups[std::size_t(form->tree.key(parent).mid(2).toInt())].iNrOfSubGroups;
        return node;
    }
    // A field in both views, with its label texts "Label <index>" and "MO <index>".
    DesignNode field(DesignNode parent, const F& spec = {}) {
        const DesignNode node = form->field(parent, spec);
        FieldDefinition& f = gaFields.back();
        f.bFieldInSingleOcc = f.bFieldInMultiOcc = true;
        f.sLabelDescSO = QStringLiteral("Label %1").arg(gaFields.size() - 1);
        f.sLabelDescMO = QStringLiteral("MO %1").arg(gaFields.size() - 1);
        return node;
    }
    static int groupIndex(int count = 0) { return int(gaGroups.size()) - 1 - count; }

    PreviewLayout build(bool singleOcc, const PreviewMetrics& metrics = kMetrics) {
        form->align();
        return PreviewBuilder(*host, singleOcc, metrics).mBuildPreview();
    }

    // The label text the server gives for a code, as the text cache holds it.
    static void cacheLabel(const QString& code, const QString& text) {
        gREG_SetString(HKEY_LOCAL_MACHINE, gZGLOB_TextCacheKey(), code, text);
    }

    static QString tag(int index) { return QString::number(index); }
    static int col(int columns) { return columns * kPreviewColumnTwips; }
    static int row(int rows) { return rows * kPreviewRowTwips; }

    std::unique_ptr<FormBuilder> form;
    std::unique_ptr<RecordPreviewHost> host;
};
