-- The stand-in server's store: the design tables of the forms, the data dictionary the editor
-- reads, and the server's own tables (its settings and the dictionary of record buffers).
--
-- Conventions (devserver/seed/README.md has the whole picture):
-- * Texts are stored without trailing blanks; fixed-width values arrive blank-padded and are
--   compared after right-trimming. Numbers, YesNo flags (1 yes, 2 no), bit sets and constant
--   values are INTEGER.
-- * Tables are STRICT, so a value of the wrong kind is refused instead of stored.
-- * The column name "desc" is an SQL keyword: always quote column names in statements.
-- * Dictionary objects exist once per key; their vers/rele/cust say in which package version
--   they were defined. Design rows carry the full form identity in their key.

-- Groups of a form: one row per group, the form itself is grpi 1.
CREATE TABLE qxlmd315 (
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    cfrm TEXT NOT NULL,
    clan TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    grpi INTEGER NOT NULL,
    repe INTEGER NOT NULL DEFAULT 2,
    levl INTEGER NOT NULL DEFAULT 0,
    labl TEXT NOT NULL DEFAULT '',
    fram INTEGER NOT NULL DEFAULT 2,
    inso INTEGER NOT NULL DEFAULT 1,
    inmo INTEGER NOT NULL DEFAULT 1,
    pare INTEGER NOT NULL DEFAULT 0,
    prev INTEGER NOT NULL DEFAULT 0,
    next INTEGER NOT NULL DEFAULT 0,
    chld INTEGER NOT NULL DEFAULT 0,
    fld1 INTEGER NOT NULL DEFAULT 0,
    algr INTEGER NOT NULL DEFAULT 0,
    virt INTEGER NOT NULL DEFAULT 2,
    wdth INTEGER NOT NULL DEFAULT 1,
    za_revi INTEGER NOT NULL DEFAULT 8,
    za_cbox INTEGER NOT NULL DEFAULT 2,
    za_newp INTEGER NOT NULL DEFAULT 2,
    za_besi INTEGER NOT NULL DEFAULT 2,
    za_misc INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (clan, cpac, vers, rele, cust, cmod, cfrm, grpi)
) STRICT;

-- Field and picture definitions; sequ is the field id. A row refers to the qxlmd308 row of the
-- same form and sequ ("qxlmd301.cmba REFERS TO qxlmd308" joins on the full key).
CREATE TABLE qxlmd301 (
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    cfrm TEXT NOT NULL,
    clan TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    sequ INTEGER NOT NULL,
    xpos INTEGER NOT NULL DEFAULT 0,
    ypos INTEGER NOT NULL DEFAULT 0,
    fldn TEXT NOT NULL DEFAULT '',
    elem INTEGER NOT NULL DEFAULT 1,
    pacd TEXT NOT NULL DEFAULT '',
    cdom TEXT NOT NULL DEFAULT '',
    typf INTEGER NOT NULL DEFAULT 1,
    difo TEXT NOT NULL DEFAULT '',
    difl INTEGER NOT NULL DEFAULT 1,
    mini INTEGER NOT NULL DEFAULT 0,
    maxd INTEGER NOT NULL DEFAULT 1,
    mxdl INTEGER NOT NULL DEFAULT 1,
    maxi INTEGER NOT NULL DEFAULT 1,
    mxil INTEGER NOT NULL DEFAULT 1,
    sttp INTEGER NOT NULL DEFAULT 1,
    mult INTEGER NOT NULL DEFAULT 2,
    zoom INTEGER NOT NULL DEFAULT 1,
    zprg TEXT NOT NULL DEFAULT '',
    zopm TEXT NOT NULL DEFAULT '1',
    zret TEXT NOT NULL DEFAULT '',
    zcsp INTEGER NOT NULL DEFAULT 0,
    defa INTEGER NOT NULL DEFAULT 2,
    cmes TEXT NOT NULL DEFAULT '',
    echo INTEGER NOT NULL DEFAULT 1,
    flen INTEGER NOT NULL DEFAULT 1,
    omod INTEGER NOT NULL,
    mand INTEGER NOT NULL DEFAULT 2,
    dcex TEXT NOT NULL DEFAULT '',
    labl TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (clan, cpac, vers, rele, cust, cmod, cfrm, sequ)
) STRICT;

-- Layout and structure links of the fields; one row per qxlmd301 row, same key.
CREATE TABLE qxlmd308 (
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    cfrm TEXT NOT NULL,
    clan TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    sequ INTEGER NOT NULL,
    grpi INTEGER NOT NULL DEFAULT 0,
    pare INTEGER NOT NULL DEFAULT 0,
    next INTEGER NOT NULL DEFAULT 0,
    chld INTEGER NOT NULL DEFAULT 0,
    fwup INTEGER NOT NULL DEFAULT 2,
    behi INTEGER NOT NULL DEFAULT 2,
    inso INTEGER NOT NULL DEFAULT 1,
    inmo INTEGER NOT NULL DEFAULT 1,
    aggr INTEGER NOT NULL DEFAULT 2,
    lali INTEGER NOT NULL DEFAULT 2,
    lxpo INTEGER NOT NULL DEFAULT 0,
    depe INTEGER NOT NULL DEFAULT 2,
    lpos INTEGER NOT NULL DEFAULT 1,
    llso INTEGER NOT NULL DEFAULT 0,
    lhso INTEGER NOT NULL DEFAULT 1,
    llmo INTEGER NOT NULL DEFAULT 999,
    lhmo INTEGER NOT NULL DEFAULT 1,
    xend INTEGER NOT NULL DEFAULT 0,
    colu INTEGER NOT NULL DEFAULT 0,
    optx INTEGER NOT NULL DEFAULT 0,
    za_hght INTEGER NOT NULL DEFAULT 0,
    za_view INTEGER NOT NULL DEFAULT 2,
    za_yesv INTEGER NOT NULL DEFAULT 0,
    za_srch TEXT NOT NULL DEFAULT '',
    za_cnst INTEGER NOT NULL DEFAULT 0,
    za_icon TEXT NOT NULL DEFAULT '',
    za_zind INTEGER NOT NULL DEFAULT 0,
    ctrl INTEGER NOT NULL DEFAULT 5,
    za_adju INTEGER NOT NULL DEFAULT 2,
    za_able INTEGER NOT NULL DEFAULT 2,
    za_misc INTEGER NOT NULL DEFAULT 1,
    PRIMARY KEY (clan, cpac, vers, rele, cust, cmod, cfrm, sequ)
) STRICT;

-- The field query finds every field's qxlmd308 row by its full key. Within one form the keys differ
-- only in sequ, so a search of the primary key compares seven equal texts at every step; led by
-- sequ, most steps end at the first column. A database made before it gains it when the server
-- upgrades it to schema version 2 (Store.cpp), where this statement is read again.
CREATE UNIQUE INDEX qxlmd308_sequ ON qxlmd308 (sequ, clan, cpac, vers, rele, cust, cmod, cfrm);

-- Input reference expression and default value of a field: at most one row per field.
CREATE TABLE qxlmd302 (
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    cfrm TEXT NOT NULL,
    clan TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    sequ INTEGER NOT NULL,
    conv INTEGER NOT NULL DEFAULT 0,
    adju INTEGER NOT NULL DEFAULT 0,
    ille TEXT NOT NULL DEFAULT '',
    lega TEXT NOT NULL DEFAULT '',
    divf INTEGER NOT NULL DEFAULT 0,
    rndm INTEGER NOT NULL DEFAULT 0,
    rang TEXT NOT NULL DEFAULT '',
    ranm TEXT NOT NULL DEFAULT '',
    itfo TEXT NOT NULL DEFAULT '',
    inpc TEXT NOT NULL DEFAULT '1',
    defa TEXT NOT NULL DEFAULT '',
    cnow TEXT NOT NULL DEFAULT '',
    za_prop INTEGER NOT NULL DEFAULT 2,
    zb_mgui INTEGER NOT NULL DEFAULT 1,
    zc_mcur INTEGER NOT NULL DEFAULT 2,
    PRIMARY KEY (clan, cpac, vers, rele, cust, cmod, cfrm, sequ)
) STRICT;

-- Form commands; sern numbers them within the form. Created and edited by the server's
-- form-commands session; the editor only changes btyp and sequ.
CREATE TABLE qxlmd316 (
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    cfrm TEXT NOT NULL,
    clan TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    sern INTEGER NOT NULL,
    btyp INTEGER NOT NULL,
    mscf TEXT NOT NULL DEFAULT '',
    sequ INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (clan, cpac, vers, rele, cust, cmod, cfrm, sern)
) STRICT;

-- Technical documentation texts. rkey is the module, the form code padded to 9 and the field
-- name; ktex 4 and hdre 2 mark a form field's text. clan is the language the text was written
-- in, txta the text itself.
CREATE TABLE qxlmd150 (
    cpac TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    ktex INTEGER NOT NULL,
    rkey TEXT NOT NULL,
    hdre INTEGER NOT NULL,
    clan TEXT NOT NULL DEFAULT '2',
    txta TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (cpac, vers, rele, cust, ktex, rkey, hdre)
) STRICT;

-- Labels, one row per language, package, code and size. seak is the upper-case search key.
CREATE TABLE qxlmd140 (
    clan TEXT NOT NULL,
    cpac TEXT NOT NULL,
    clab TEXT NOT NULL,
    lhgt INTEGER NOT NULL,
    leng INTEGER NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    "desc" TEXT NOT NULL,
    expi INTEGER NOT NULL DEFAULT 2,
    seak TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (clan, cpac, clab, leng, lhgt)
) STRICT;

-- Messages and questions. The editor's own texts are in package qx ("qvms...", "lmdd...").
CREATE TABLE qxlmd450 (
    clan TEXT NOT NULL,
    cpac TEXT NOT NULL,
    cmes TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    expi INTEGER NOT NULL DEFAULT 2,
    mess TEXT NOT NULL,
    PRIMARY KEY (clan, cpac, cmes)
) STRICT;

-- Domains. Beyond the columns of the editor's layout: dtyp the data type (lmd.type), chkb 1
-- when an enumeration is shown as a check box, difl the display length of difo (0 without a
-- format), segm 1 for a segmented domain, yesv the constant meaning yes of a check box.
-- The number of constants of an enumeration is counted in qxlmd401.
CREATE TABLE qxlmd400 (
    cpac TEXT NOT NULL,
    cdom TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    "desc" TEXT NOT NULL DEFAULT '',
    leng INTEGER NOT NULL DEFAULT 0,
    lene INTEGER NOT NULL DEFAULT 0,
    difo TEXT NOT NULL DEFAULT '',
    digb INTEGER NOT NULL DEFAULT 0,
    diga INTEGER NOT NULL DEFAULT 0,
    dtyp INTEGER NOT NULL CHECK (dtyp BETWEEN 1 AND 14),
    chkb INTEGER NOT NULL DEFAULT 2,
    difl INTEGER NOT NULL DEFAULT 0,
    segm INTEGER NOT NULL DEFAULT 2,
    yesv INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (cpac, cdom)
) STRICT;

-- Enumeration constants (values 0 to 127) and their descriptions per language.
CREATE TABLE qxlmd401 (
    cpac TEXT NOT NULL,
    cdom TEXT NOT NULL,
    cnst INTEGER NOT NULL CHECK (cnst BETWEEN 0 AND 127),
    ctnm TEXT NOT NULL,
    PRIMARY KEY (cpac, cdom, cnst),
    UNIQUE (cpac, cdom, ctnm),
    FOREIGN KEY (cpac, cdom) REFERENCES qxlmd400 (cpac, cdom)
) STRICT;

CREATE TABLE qxlmd402 (
    clan TEXT NOT NULL,
    cpac TEXT NOT NULL,
    cdom TEXT NOT NULL,
    cnst INTEGER NOT NULL,
    edes TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (clan, cpac, cdom, cnst),
    FOREIGN KEY (cpac, cdom, cnst) REFERENCES qxlmd401 (cpac, cdom, cnst)
) STRICT;

-- Tables; flno is the three-digit table number.
CREATE TABLE qxlmd420 (
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    flno TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    "desc" TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (cpac, cmod, flno)
) STRICT;

-- Table fields. comb 1 marks a combined field (its parts in zz_combined_fields), repf 1 a
-- reference (rfpa, rfmo, rffn name the referenced table, rffd its key field), acti 2 an inactive
-- field, dept the number of elements of an array field (0 for a plain field), mand 1 a mandatory
-- field, iniv the initial value.
CREATE TABLE qxlmd422 (
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    flno TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    fdnm TEXT NOT NULL,
    fdno INTEGER NOT NULL,
    comb INTEGER NOT NULL DEFAULT 2,
    pacd TEXT NOT NULL DEFAULT '',
    cdom TEXT NOT NULL DEFAULT '',
    repf INTEGER NOT NULL DEFAULT 2,
    dept INTEGER NOT NULL DEFAULT 0,
    mand INTEGER NOT NULL DEFAULT 2,
    iniv TEXT NOT NULL DEFAULT '',
    acti INTEGER NOT NULL DEFAULT 1,
    rfpa TEXT NOT NULL DEFAULT '',
    rfmo TEXT NOT NULL DEFAULT '',
    rffn TEXT NOT NULL DEFAULT '',
    rffd TEXT NOT NULL DEFAULT '',
    refm TEXT NOT NULL DEFAULT '',
    rfin INTEGER NOT NULL DEFAULT 2,
    rfup TEXT NOT NULL DEFAULT '',
    rfde TEXT NOT NULL DEFAULT '',
    rfmc TEXT NOT NULL DEFAULT '',
    rfmp TEXT NOT NULL DEFAULT '',
    clab TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (cpac, cmod, flno, fdnm),
    UNIQUE (cpac, cmod, flno, fdno),
    FOREIGN KEY (cpac, cmod, flno) REFERENCES qxlmd420 (cpac, cmod, flno)
) STRICT;

-- Index definitions: the fields of index indx of a table, in order.
CREATE TABLE zz_index_fields (
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    flno TEXT NOT NULL,
    indx INTEGER NOT NULL,
    seqn INTEGER NOT NULL,
    fdnm TEXT NOT NULL,
    PRIMARY KEY (cpac, cmod, flno, indx, seqn),
    FOREIGN KEY (cpac, cmod, flno, fdnm) REFERENCES qxlmd422 (cpac, cmod, flno, fdnm)
) STRICT;

-- The parts of a combined field, fields of the same table, in order.
CREATE TABLE zz_combined_fields (
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    flno TEXT NOT NULL,
    fdnm TEXT NOT NULL,
    seqn INTEGER NOT NULL,
    part TEXT NOT NULL,
    PRIMARY KEY (cpac, cmod, flno, fdnm, seqn),
    FOREIGN KEY (cpac, cmod, flno, fdnm) REFERENCES qxlmd422 (cpac, cmod, flno, fdnm),
    FOREIGN KEY (cpac, cmod, flno, part) REFERENCES qxlmd422 (cpac, cmod, flno, fdnm)
) STRICT;

-- Sessions. Beyond the editor's layout: ftyp the form type (1 and 5 have both views, 4 is the
-- type-4 form), "desc" the session's description. cmop and cprs name the program script,
-- mpac, mmod and mfln the main table (blank: none), stsc the session's status.
CREATE TABLE qxlmd200 (
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    cses TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    stsc TEXT NOT NULL DEFAULT '',
    cmop TEXT NOT NULL DEFAULT '',
    cprs TEXT NOT NULL DEFAULT '',
    mpac TEXT NOT NULL DEFAULT '',
    mmod TEXT NOT NULL DEFAULT '',
    mfln TEXT NOT NULL DEFAULT '',
    ftyp INTEGER NOT NULL DEFAULT 1,
    "desc" TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (cpac, cmod, cses)
) STRICT;

-- The fields a session shows in its view, as "table.field".
CREATE TABLE zz_view_fields (
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    cses TEXT NOT NULL,
    seqn INTEGER NOT NULL,
    fldn TEXT NOT NULL,
    PRIMARY KEY (cpac, cmod, cses, seqn),
    FOREIGN KEY (cpac, cmod, cses) REFERENCES qxlmd200 (cpac, cmod, cses)
) STRICT;

-- Forms. A form's session is its code without the last character; lanl is the linked language.
CREATE TABLE qxlmd300 (
    clan TEXT NOT NULL,
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    cfrm TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    lanl TEXT NOT NULL DEFAULT '',
    "desc" TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (clan, cpac, cmod, cfrm, vers, rele, cust)
) STRICT;

-- Menus per language; parm is the parallel menu.
CREATE TABLE qxlmd360 (
    clan TEXT NOT NULL,
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    cmen TEXT NOT NULL,
    parm TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    "desc" TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (clan, cpac, cmod, cmen, parm)
) STRICT;

-- Program scripts with their source text.
CREATE TABLE qxlmd230 (
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    cprs TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    srce TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (cpac, cmod, cprs)
) STRICT;

-- Icons by group ("form_" and the package) and name, with the picture as a BMP file image.
CREATE TABLE qxdsk903 (
    icgp TEXT NOT NULL,
    icon TEXT NOT NULL,
    pict BLOB NOT NULL,
    PRIMARY KEY (icgp, icon)
) STRICT;

-- Package versions: is_dev 1 marks a development version; orig_* name the version it was
-- derived from (blank for none), where new labels of a development version are inserted.
CREATE TABLE zz_package_vrc (
    cpac TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    is_dev INTEGER NOT NULL CHECK (is_dev IN (0, 1)),
    orig_cpac TEXT NOT NULL DEFAULT '',
    orig_vers TEXT NOT NULL DEFAULT '',
    orig_rele TEXT NOT NULL DEFAULT '',
    orig_cust TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (cpac, vers, rele, cust)
) STRICT;

-- The server's own dictionary of the record buffers it exchanges: one row per layout (a table,
-- a key or field list of a table, or a record set of a set function) and one per column.
-- Columns with a position make up the buffer in position order; a column without one belongs
-- to the base table only (written by mutation batches, never rendered) and gives its width.
-- Widths are at length factor 1; a multibyte column is multiplied by the length factor and
-- followed by Chr(1) in a buffer. value_kind says how a value is written: 'N' a decimal number,
-- 'T' a text.
CREATE TABLE zz_dict_layout (
    layout TEXT PRIMARY KEY,
    layout_index INTEGER NOT NULL UNIQUE,
    base_table TEXT,
    kind TEXT NOT NULL CHECK (kind IN ('table', 'key', 'fields', 'set')),
    description TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE TABLE zz_dict_column (
    layout TEXT NOT NULL REFERENCES zz_dict_layout (layout),
    column_name TEXT NOT NULL,
    position INTEGER,
    data_type INTEGER NOT NULL CHECK (data_type IN (6, 11)),
    width INTEGER NOT NULL CHECK (width > 0),
    multibyte INTEGER NOT NULL CHECK (multibyte = (data_type = 11)),
    value_kind TEXT NOT NULL CHECK (value_kind IN ('N', 'T')),
    PRIMARY KEY (layout, column_name),
    UNIQUE (layout, position)
) STRICT;

-- The server's settings: interface_version (must begin with "x") and length_factor.
CREATE TABLE zz_server_settings (
    name TEXT PRIMARY KEY,
    value TEXT NOT NULL
) STRICT;

-- The stand-in's own stamp of each stored form, which every store of the form moves on by one: an
-- editor learns it with the form and its store refuses to write over a form that another editor has
-- stored since (see kFormStampTable in engine/Batch.h). The stamp is part of the key, so that a batch
-- names the stamp it expects; the form itself has one row at most.
CREATE TABLE zzstm001 (
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    cfrm TEXT NOT NULL,
    clan TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    stmp INTEGER NOT NULL CHECK (stmp > 0),
    PRIMARY KEY (clan, cpac, vers, rele, cust, cmod, cfrm, stmp),
    UNIQUE (clan, cpac, vers, rele, cust, cmod, cfrm)
) STRICT;
