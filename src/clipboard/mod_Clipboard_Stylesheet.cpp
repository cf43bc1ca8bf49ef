// The stylesheet of the debug files: the record's properties as tables of label and value. It is
// XSLT 1.0 with the standard stylesheet instruction in the debug file, which the viewers of today
// apply.
#include <QStringList>
#include <utility>

#include "clipboard/mod_Clipboard_Copy.h"
#include "clipboard/mod_Clipboard_Xml.h"

namespace {

// Each Row becomes one table line: table() puts the label in the left cell and turns the element
// names into value-of instructions for the right cell. Both strings are pasted into the markup
// unescaped, so a label must not contain a bare ampersand or less-than sign.
struct Row {
    const char* label;
    // A path relative to the node whose template holds the table, so it names a child of
    // fieldprops or groupprops. XML names are case-sensitive, and a name that matches no child
    // yields an empty cell, not an error.
    const char* element;
    // The default lets a row be written with two strings; table() tests for null before it adds a
    // second value.
    const char* secondElement = nullptr;  // shown in the same cell, right after the first
};

const Row kCalculatedRows[] = {
    {"Field X position", "ifieldxpos"}, {"Field Y position", "ifieldypos"},
    {"Label X Position", "nlabelxpos"}, {"Field end position", "nfieldendpos"},
    {"Column Id", "icolumnid"},
};

// The array order is the display order. A new property needs only a new line here, because table()
// takes the length from the array type.
const Row kOtherRows[] = {
    {"Omod Number", "nomod"},
    {"Fieldname", "sfieldname"},
    {"Element", "ielement"},
    {"Group", "grpi"},
    {"Parent Field", "lparentfield"},
    {"Child Field", "lchildfield"},
    {"Next Field", "lnextfield"},
    {"Domain (cpac cdom)", "sdomainpackage", "sdomaincode"},
    {"Field Type", "lfieldtype"},
    {"Is TableField", "bistablefield"},
    {"Is Multicurrency", "bmulticurrency"},
    {"Labelcode", "slabelcode"},
    {"Label desc. SO", "slabeldescso"},
    {"Label desc. MO", "slabeldescmo"},
    {"Label Position", "llabelposition"},
    {"Label Length SO", "ilabellengthso"},
    {"Label Length MO", "ilabellengthmo"},
    {"Label Height SO", "ilabelheightso"},
    {"Label Height MO", "ilabelheightmo"},
    {"Display Format", "sdisplayformat"},
    {"Link Display Format to Domain", "blinkdisplformattodomain"},
    {"Max Input Length", "imaxinplen"},
    {"Link Max Input Length to Domain", "blinkmaxinplentodomain"},
    {"Max Display Length", "imaxdisplen"},
    {"Link Max Display Length to Domain", "blinkmaxdisplentodomain"},
    {"Field Length", "ifieldlenght"},
    {"Field Height", "ifieldheight"},
    {"Data Alignment", "idataali"},
    {"Start Position of String", "istartposofstring"},
    {"Has Initial Value", "bdefault"},
    {"Default Value (Form)", "sdefaultvalue"},
    {"Table Default", "stabledefault"},
    {"Table Field mandatory", "btablemandatory"},
    {"Is Mandatory Input", "bmandatoryinput"},
    {"Message Code", "smessage"},
    {"Echo Field", "bechofield"},
    {"Language/Gen.Unit Expression", "slanguageunitexpression"},
    {"Type of Zoom", "nzoomfield"},
    {"Table Field is Checked", "btablefieldchecked"},
    {"Reference Field", "btableref"},
    {"Field Synchronized (Page mode)", "bsyncfield"},
    {"Input/Reference Expression", "sinprefexpr"},
    {"Child field(s) behind", "bimmediatebehind"},
    {"Field in SO", "bfieldinsingleocc"},
    {"Field in MO", "bfieldinmultiocc"},
    {"Field in Grid", "bingrid"},
    {"Occ independent Viewfield", "boccindependentviewfield"},
    {"Dependent", "bdependent"},
    {"Is View Field", "bisviewfield"},
    {"Docu Available", "bdocuavailable"},
    {"Checked for docu", "bdocuchecked"},
    {"Yes Value", "iyesvalue"},
    {"Linked to constant", "ilinkedconst"},
    {"Search with description field", "ssearchfield"},
    {"Icon Name", "siconname"},
    {"Zoom index", "izoomindex"},
    {"Control type", "lcontrol"},
    {"Auto enable child fields", "bautoenable"},
};

// Names such as grpi and slabelcode also occur in the field rows. They don't clash, since this
// table is evaluated with groupprops as the context node.
const Row kGroupRows[] = {
    {"Group number", "grpi"},
    {"Parent group", "lparentgroup"},
    {"Previous group", "lpreviousgroup"},
    {"Next group", "lnextgroup"},
    {"Child group", "lchildgroup"},
    {"First field in group", "lfirstfield"},
    {"Alignment group", "lalignmentgroupid"},
    {"Virtual group", "bvirtualgroup"},
    {"Subgroups beside each other", "igroupwidth"},
    {"Beside other group", "bplacebeside"},
    {"Labelcode", "slabelcode"},
    {"Show groupbox", "bshowgroupbox"},
    {"Group in single occ", "bgroupinsingleocc"},
    {"Group in multi occ", "bgroupinmultiocc"},
    {"Checkboxes only", "bcheckboxesonly"},
    {"Subgroups on new page Details", "bnewpage"},
    {"Subgroups on new page Overview", "bnewpagemo"},
    {"First checkbox on groupbox", "bcheckongroupbox"},
    {"Repeating group", "brepeatinggroup"},
};

// Collects the output line by line, so that indentation and line ends are decided in one place.
class Lines {
  public:
    // Indents by two spaces per depth, so depth 3 gives six. Returning the object itself allows
    // calls to be chained.
    Lines& add(int depth, const QString& text) {
        lines_ << QString(depth * 2, QLatin1Char(' ')) + text;
        return *this;
    }
    // join() puts the line break only between lines, so one more is appended to end the last line
    // too.
    QString text() const { return lines_.join(kClipCrLf) + kClipCrLf; }

  private:
    QStringList lines_;
};

QString valueOf(const char* element) {
    return QStringLiteral("<xsl:value-of select=\"%1\"/>").arg(QLatin1String(element));
}

// Taking the array by reference keeps its size N in the type, which the range loop needs; a plain
// pointer would lose it.
template <size_t N>
void table(Lines& out, int depth, const Row (&rows)[N]) {
    out.add(depth, QStringLiteral("<table border=\"0\" width=\"100%\">"));
    for (const Row& row : rows) {
        QString value = valueOf(row.element);
        // The two instructions follow each other with no separator: values ab and cd show as abcd.
        if (row.secondElement) value += valueOf(row.secondElement);
        out.add(depth + 1, QStringLiteral("<tr>"))
            .add(depth + 2, QStringLiteral("<td width=\"70%\" align=\"left\"><b>%1</b></td>")
                                .arg(QLatin1String(row.label)))
            .add(depth + 2, QStringLiteral("<td width=\"30%\" align=\"left\">%1</td>").arg(value))
            .add(depth + 1, QStringLiteral("</tr>"));
    }
    out.add(depth, QStringLiteral("</table>"));
}

// Writes a template that shows nothing of its own but the optional heading and hands on to other
// templates, in the order of selects.
void templateApplying(Lines& out, const char* match, std::initializer_list<const char*> selects,
                      const char* heading = nullptr) {
    out.add(1, QStringLiteral("<xsl:template match=\"%1\">").arg(QLatin1String(match)));
    if (heading) out.add(2, QStringLiteral("<h2>%1</h2>").arg(QLatin1String(heading)));
    for (const char* select : selects)
        out.add(2, QStringLiteral("<xsl:apply-templates select=\"%1\"/>").arg(QLatin1String(select)));
    out.add(1, QStringLiteral("</xsl:template>"));
}

}  // namespace

// Builds a chain of templates: root, body, definition, field or group, then fieldprops or
// groupprops, where the tables stand. Each select needs a template with the matching name,
// otherwise XSLT's built-in rules would output the bare text of the elements.
QString gCLIP_DebugStylesheet() {
    Lines out;
    // An XML declaration is valid only at the very start of the document, so this line comes first
    // and has depth 0, without leading spaces.
    out.add(0, QStringLiteral("<?xml version=\"1.0\" ?>"))
        .add(0, QStringLiteral(
                    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"))
        .add(1, QStringLiteral("<xsl:template match=\"/\">"))
        .add(2, QStringLiteral("<html>"))
        .add(3, QStringLiteral("<head>"))
        .add(4, QStringLiteral("<title>CVR Debug Info</title>"))
        .add(3, QStringLiteral("</head>"))
        .add(3, QStringLiteral("<body>"))
        .add(4, QStringLiteral("<xsl:apply-templates select=\"//body\"/>"))
        .add(3, QStringLiteral("</body>"))
        .add(2, QStringLiteral("</html>"))
        .add(1, QStringLiteral("</xsl:template>"));
    templateApplying(out, "body", {"//definition"});
    // Paths starting with // search the whole document and not just below the current node, so the
    // layout suits a file with one record: with two field elements, each would list the properties
    // of both. A select that finds nothing, such as //group in a field's file, adds no output.
    templateApplying(out, "definition", {"//field", "//group"});
    templateApplying(out, "field", {"//fieldprops"}, "Field Information");
    templateApplying(out, "group", {"//groupprops"}, "Group Information");
    // The two property templates are written out by hand because they contain tables instead of
    // passing control on; the opening and closing lines must stay paired around the table() calls.
    out.add(1, QStringLiteral("<xsl:template match=\"fieldprops\">"));
    out.add(2, QStringLiteral("<h3>Calculated properties</h3>"));
    table(out, 2, kCalculatedRows);
    out.add(2, QStringLiteral("<h3>Other properties</h3>"));
    table(out, 2, kOtherRows);
    out.add(1, QStringLiteral("</xsl:template>"));
    out.add(1, QStringLiteral("<xsl:template match=\"groupprops\">"));
    table(out, 2, kGroupRows);
    out.add(1, QStringLiteral("</xsl:template>"));
    out.add(0, QStringLiteral("</xsl:stylesheet>"));
    return out.text();
}
