-- The other demo forms: one-view (1200m0001), type 4 (1300m0001), without main table
-- (1400m0001), one of the released version 6.1/a/std (1600m0001), and forms stored by older
-- and newer revisions of the editor (1501m0001, 1504m0001, 1505m0001, 1507m0001, 1509m0001)
-- that the editor upgrades or refuses to open.

-- tc dem 1200m0001: a selection form of type 2, so it has one view only.
WITH v (grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc) AS (VALUES
    (1, 2, 0, '', 2, 1, 2, 0, 0, 0, 2, 0, 1, 1, 1, 8, 2, 2, 2, 0),
    (2, 2, 1, 'tcgen.select', 1, 1, 2, 1, 0, 0, 0, 10, -2, 2, 1, 8, 2, 2, 2, 0))
INSERT INTO qxlmd315 (cpac, cmod, cfrm, clan, vers, rele, cust, grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc)
SELECT 'tc', 'dem', '1200m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl) AS (VALUES
    (1, 22, 2, 'tcdem001.item.f', 1, 'tc', 'item', 1, '', 2, 0, 16, 1, 16, 1, 1, 1, '', '1', '', 2, '', 1, 16, 10, 2, '', 'tcdem001.item'),
    (2, 50, 2, 'tcdem001.item.t', 1, 'tc', 'item', 1, '', 2, 0, 16, 1, 16, 1, 1, 1, '', '1', '', 2, '', 1, 16, 20, 2, '', 'tcgen.hyphen'),
    (3, 22, 3, 'tcdem001.grp.f', 1, 'tc', 'grp', 1, '', 2, 0, 6, 1, 6, 1, 1, 1, '', '1', '', 2, '', 1, 6, 30, 2, '', 'tcdem001.grp'),
    (4, 50, 3, 'tcdem001.grp.t', 1, 'tc', 'grp', 1, '', 2, 0, 6, 1, 6, 1, 1, 1, '', '1', '', 2, '', 1, 6, 40, 2, '', 'tcgen.hyphen'))
INSERT INTO qxlmd301 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl)
SELECT 'tc', 'dem', '1200m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc) AS (VALUES
    (1, 2, 0, 30, 20, 2, 2, 1, 2, 2, 1, 2, 1, 20, 1, 999, 1, 37, 1, 0, 1, 2, 0, '', 0, '', 0, 0, 0, 2, 0),
    (2, 2, 10, 0, 0, 1, 1, 1, 2, 2, 39, 2, 1, 10, 1, 999, 1, 27, 2, 0, 1, 2, 0, '', 0, '', 0, 0, 0, 2, 0),
    (3, 2, 0, 0, 40, 2, 2, 1, 2, 2, 1, 2, 1, 20, 1, 999, 1, 27, 1, 0, 1, 2, 0, '', 0, '', 0, 6, 0, 2, 0),
    (4, 2, 30, 0, 0, 1, 1, 1, 2, 2, 39, 2, 1, 10, 1, 999, 1, 17, 2, 0, 1, 2, 0, '', 0, '', 0, 6, 0, 2, 0))
INSERT INTO qxlmd308 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc)
SELECT 'tc', 'dem', '1200m0001', '2', '7.0', 'b', 'dev', * FROM v;

-- tc dem 1300m0001: a type-4 form with a yes/no field for the text field memo.
WITH v (grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc) AS (VALUES
    (1, 2, 0, '', 2, 1, 2, 0, 0, 0, 2, 0, 1, 1, 1, 8, 2, 2, 2, 0),
    (2, 2, 1, 'tcgen.select', 1, 1, 2, 1, 0, 3, 0, 10, -2, 2, 1, 8, 2, 2, 2, 0),
    (3, 2, 1, 'tcgen.attachments', 1, 1, 2, 1, 2, 0, 0, 30, -3, 2, 1, 8, 1, 2, 2, 0))
INSERT INTO qxlmd315 (cpac, cmod, cfrm, clan, vers, rele, cust, grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc)
SELECT 'tc', 'dem', '1300m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl) AS (VALUES
    (1, 23, 3, 'tcdem001.item.f', 1, 'tc', 'item', 1, '', 2, 0, 16, 1, 16, 1, 1, 1, '', '1', '', 2, '', 1, 16, 10, 2, '', 'tcgen.from.uc'),
    (2, 40, 3, 'tcdem001.item.t', 1, 'tc', 'item', 1, '', 2, 0, 16, 1, 16, 1, 1, 1, '', '1', '', 2, '', 1, 16, 20, 2, '', 'tcgen.to.uc'),
    (3, 1, 6, 'tcdem001.memo.txt', 1, 'tc', 'yeno', 1, '', 2, 0, 1, 2, 0, 2, 1, 1, '', '1', '', 2, '', 1, 1, 30, 2, '', 'tcdem001.memo'))
INSERT INTO qxlmd301 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl)
SELECT 'tc', 'dem', '1300m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc) AS (VALUES
    (1, 2, 0, 0, 20, 2, 2, 1, 2, 2, 23, 2, 2, 10, 1, 999, 1, 38, 1, 0, 1, 2, 0, '', 0, '', 0, 0, 0, 2, 0),
    (2, 2, 10, 0, 0, 1, 1, 1, 2, 2, 40, 2, 2, 10, 1, 999, 1, 16, 2, 0, 1, 2, 0, '', 0, '', 0, 0, 0, 2, 0),
    (3, 3, 0, 0, 0, 2, 2, 1, 2, 2, 3, 2, 1, 20, 1, 999, 1, 22, 1, 0, 1, 2, 1, '', 0, '', 0, 1, 0, 2, 0))
INSERT INTO qxlmd308 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc)
SELECT 'tc', 'dem', '1300m0001', '2', '7.0', 'b', 'dev', * FROM v;

-- tc dem 1400m0001: a form without main table.
WITH v (grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc) AS (VALUES
    (1, 2, 0, '', 2, 1, 2, 0, 0, 0, 2, 0, 1, 1, 1, 8, 2, 2, 2, 0),
    (2, 2, 1, 'tcdem.grp.dash', 1, 1, 2, 1, 0, 0, 0, 10, -2, 2, 1, 8, 2, 2, 2, 0))
INSERT INTO qxlmd315 (cpac, cmod, cfrm, clan, vers, rele, cust, grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc)
SELECT 'tc', 'dem', '1400m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl) AS (VALUES
    (1, 2, 2, 'label.only', 1, '', '', 2, '', 1, 0, 0, 1, 0, 1, 1, 1, '', '1', '', 2, '', 1, 0, 10, 2, '', 'tcdem.lbl.note'),
    (2, 22, 3, 'dash.total', 1, 'tc', 'qty', 2, 'ZZZZZ9', 1, 0, 6, 1, 6, 2, 1, 1, '', '1', '', 2, '', 1, 6, 20, 2, '', 'tcdem001.qty'),
    (3, 22, 4, 'dash.date', 1, 'tc', 'date', 1, 'DD-MM-YYYY', 1, 0, 10, 1, 10, 2, 1, 1, '', '1', '', 2, '', 1, 10, 30, 2, '', 'tcdem001.date'))
INSERT INTO qxlmd301 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl)
SELECT 'tc', 'dem', '1400m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc) AS (VALUES
    (1, 2, 0, 20, 0, 2, 2, 1, 2, 2, 1, 2, 1, 20, 1, 999, 1, 21, 1, 0, 1, 2, 0, '', 0, '', 0, 5, 0, 2, 0),
    (2, 2, 0, 30, 0, 2, 2, 1, 2, 2, 1, 2, 1, 20, 1, 999, 1, 27, 1, 0, 1, 2, 0, '', 0, '', 0, 0, 3, 2, 0),
    (3, 2, 0, 0, 0, 2, 2, 1, 2, 2, 1, 2, 1, 20, 1, 999, 1, 31, 1, 0, 1, 2, 0, '', 0, '', 0, 0, 0, 2, 0))
INSERT INTO qxlmd308 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc)
SELECT 'tc', 'dem', '1400m0001', '2', '7.0', 'b', 'dev', * FROM v;

-- tc dem 1600m0001: a form of the released version 6.1/a/std, opened read-only.
WITH v (grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc) AS (VALUES
    (1, 2, 0, '', 2, 1, 1, 0, 0, 0, 2, 0, 1, 1, 1, 8, 2, 2, 2, 0),
    (2, 2, 1, 'tcdem.grp.item', 1, 1, 1, 1, 0, 0, 0, 10, -2, 2, 1, 8, 2, 2, 2, 0))
INSERT INTO qxlmd315 (cpac, cmod, cfrm, clan, vers, rele, cust, grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc)
SELECT 'tc', 'dem', '1600m0001', '2', '6.1', 'a', 'std', * FROM v;
WITH v (sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl) AS (VALUES
    (1, 22, 2, 'tcdem002.grp', 1, '', '', 1, '', 2, 0, 6, 1, 6, 1, 1, 1, '', '1', '', 2, '', 1, 6, 10, 2, '', 'tcdem002.grp'),
    (2, 22, 3, 'tcdem002.desc', 1, '', '', 1, '', 2, 0, 30, 1, 30, 1, 1, 1, '', '1', '', 2, '', 1, 30, 20, 2, '', 'tcdem002.desc'))
INSERT INTO qxlmd301 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl)
SELECT 'tc', 'dem', '1600m0001', '2', '6.1', 'a', 'std', * FROM v;
WITH v (sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc) AS (VALUES
    (1, 2, 0, 20, 0, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 27, 1, 0, 1, 2, 0, '', 0, '', 0, 6, 0, 2, 1),
    (2, 2, 0, 0, 0, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 51, 1, 0, 1, 2, 0, '', 0, '', 0, 6, 0, 2, 1))
INSERT INTO qxlmd308 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc)
SELECT 'tc', 'dem', '1600m0001', '2', '6.1', 'a', 'std', * FROM v;

-- tc dem 1509m0001: stored by revision 9, newer than the editor; it is not opened.
WITH v (grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc) AS (VALUES
    (1, 2, -9, '', 2, 1, 1, 0, 0, 0, 2, 0, 1, 1, 1, 9, 2, 2, 2, 0),
    (2, 2, 1, 'tcdem.grp.item', 1, 1, 1, 1, 0, 0, 0, 10, -2, 2, 1, 9, 2, 2, 2, 0))
INSERT INTO qxlmd315 (cpac, cmod, cfrm, clan, vers, rele, cust, grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc)
SELECT 'tc', 'dem', '1509m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl) AS (VALUES
    (1, 22, 1, 'tcdem001.item', 1, '', '', 1, '', 2, 0, 16, 1, 16, 1, 1, 1, '', '1', '', 2, '', 1, 16, 10, 2, '', 'tcdem001.item'))
INSERT INTO qxlmd301 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl)
SELECT 'tc', 'dem', '1509m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc) AS (VALUES
    (1, 2, 0, 0, 0, 2, 2, 1, 1, 2, 2, 2, 1, 20, 1, 999, 1, 37, 1, 0, 1, 2, 0, '', 0, '', 0, 0, 2, 2, 1))
INSERT INTO qxlmd308 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc)
SELECT 'tc', 'dem', '1509m0001', '2', '7.0', 'b', 'dev', * FROM v;

-- tc dem 1507m0001, revision 7: a new-page group shown in both views, zoom index 1, a table
-- field marked label-only, a dependent field without parent and label heights 0.
WITH v (grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc) AS (VALUES
    (1, 2, 0, '', 2, 1, 1, 0, 0, 0, 2, 0, 1, 1, 1, 7, 2, 2, 2, 0),
    (2, 2, 1, 'tcdem.grp.item', 1, 1, 1, 1, 0, 0, 0, 10, -2, 2, 1, 7, 2, 1, 2, 0))
INSERT INTO qxlmd315 (cpac, cmod, cfrm, clan, vers, rele, cust, grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc)
SELECT 'tc', 'dem', '1507m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl) AS (VALUES
    (1, 22, 1, 'tcdem001.item', 1, '', '', 1, '', 2, 0, 16, 1, 16, 1, 1, 1, '', '1', '', 2, '', 1, 16, 10, 2, '', 'tcdem001.item'),
    (2, 2, 2, 'tcdem001.dsca', 1, '', '', 2, '', 2, 0, 30, 1, 30, 1, 1, 1, '', '1', '', 2, '', 1, 30, 20, 2, '', 'tcdem001.dsca'),
    (3, 22, 3, 'tcdem001.qty', 1, '', '', 1, 'ZZZZZ9', 1, 0, 6, 1, 6, 2, 1, 1, '', '1', '', 2, '', 1, 6, 30, 2, '', 'tcdem001.qty'))
INSERT INTO qxlmd301 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl)
SELECT 'tc', 'dem', '1507m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc) AS (VALUES
    (1, 2, 0, 20, 0, 2, 2, 1, 1, 2, 2, 2, 1, 20, 0, 999, 0, 37, 1, 0, 1, 2, 0, '', 0, '', 1, 0, 2, 2, 1),
    (2, 2, 0, 30, 0, 2, 2, 1, 1, 2, 2, 2, 1, 20, 1, 999, 1, 31, 2, 0, 1, 2, 0, '', 0, '', 0, 5, 2, 2, 0),
    (3, 2, 0, 0, 0, 2, 2, 1, 1, 2, 2, 1, 1, 20, 1, 999, 1, 27, 3, 0, 1, 2, 0, '', 0, '', 0, 0, 3, 2, 1))
INSERT INTO qxlmd308 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc)
SELECT 'tc', 'dem', '1507m0001', '2', '7.0', 'b', 'dev', * FROM v;

-- tc dem 1505m0001, revision 5: fields stored before the grid flag and the string controls.
WITH v (grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc) AS (VALUES
    (1, 2, 0, '', 2, 1, 1, 0, 0, 0, 2, 0, 1, 1, 1, 5, 2, 2, 2, 0),
    (2, 2, 1, 'tcdem.grp.item', 1, 1, 1, 1, 0, 0, 0, 10, -2, 2, 1, 5, 2, 2, 2, 0))
INSERT INTO qxlmd315 (cpac, cmod, cfrm, clan, vers, rele, cust, grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc)
SELECT 'tc', 'dem', '1505m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl) AS (VALUES
    (1, 22, 1, 'tcdem001.item', 1, '', '', 1, '', 2, 0, 16, 1, 16, 1, 1, 1, '', '1', '', 2, '', 1, 16, 10, 2, '', 'tcdem001.item'),
    (2, 22, 2, 'tcdem001.dsca', 1, '', '', 1, '', 2, 0, 30, 1, 30, 1, 1, 1, '', '1', '', 2, '', 1, 30, 20, 2, '', 'tcdem001.dsca'))
INSERT INTO qxlmd301 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl)
SELECT 'tc', 'dem', '1505m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc) AS (VALUES
    (1, 2, 0, 20, 0, 2, 2, 1, 1, 2, 2, 2, 1, 20, 1, 999, 1, 37, 1, 0, 1, 2, 0, '', 0, '', 0, 0, 2, 2, 0),
    (2, 2, 0, 0, 0, 2, 2, 1, 1, 2, 2, 2, 1, 20, 1, 999, 1, 51, 2, 0, 1, 2, 0, '', 0, '', 0, 0, 2, 2, 0))
INSERT INTO qxlmd308 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc)
SELECT 'tc', 'dem', '1505m0001', '2', '7.0', 'b', 'dev', * FROM v;

-- tc dem 1504m0001, revision 4: group levels above 100, a repeating form, a group width of
-- 103 (new page) shown in multi occurrence only, a width of 0, a framed group in a wide
-- parent, a view field kept in the options, a field without domain package and two
-- enumeration fields from before the enumeration controls.
WITH v (grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc) AS (VALUES
    (1, 1, 105, '', 2, 1, 1, 0, 0, 0, 2, 0, 1, 1, 1, 4, 2, 2, 2, 0),
    (2, 2, 1, 'tcdem.grp.item', 1, 2, 1, 1, 0, 0, 3, 0, -2, 2, 103, 4, 2, 2, 2, 0),
    (3, 2, 2, 'tcdem.grp.details', 1, 1, 1, 2, 0, 0, 0, 10, -3, 2, 0, 4, 2, 2, 2, 0))
INSERT INTO qxlmd315 (cpac, cmod, cfrm, clan, vers, rele, cust, grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc)
SELECT 'tc', 'dem', '1504m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl) AS (VALUES
    (1, 22, 1, 'tcdem001.item', 1, '', '', 1, '', 2, 0, 16, 1, 16, 1, 1, 1, '', '1', '', 2, '', 1, 16, 10, 2, '', 'tcdem001.item'),
    (2, 22, 2, 'note.text', 1, '', '', 1, '', 1, 0, 0, 1, 0, 1, 1, 1, '', '1', '', 2, '', 1, 0, 20, 2, '', 'tcdem.lbl.note'),
    (3, 22, 3, 'tcdem001.stat', 1, '', '', 1, '', 2, 0, 10, 1, 0, 2, 1, 1, '', '1', '', 2, '', 1, 10, 30, 2, '', 'tcdem001.stat'),
    (4, 22, 4, 'tcdem001.actv', 1, '', '', 1, '', 2, 0, 1, 2, 0, 2, 1, 1, '', '1', '', 2, '', 1, 1, 40, 2, '', 'tcdem001.actv'))
INSERT INTO qxlmd301 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl)
SELECT 'tc', 'dem', '1504m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc) AS (VALUES
    (1, 3, 0, 20, 0, 2, 2, 1, 1, 2, 2, 2, 1, 20, 1, 999, 1, 37, 1, 1, 1, 2, 0, '', 0, '', 0, 0, 2, 2, 1),
    (2, 3, 0, 30, 0, 2, 2, 1, 1, 2, 2, 2, 1, 20, 1, 999, 1, 22, 2, 0, 1, 2, 0, '', 0, '', 0, 0, 2, 2, 1),
    (3, 3, 0, 40, 0, 2, 2, 1, 1, 2, 2, 2, 1, 20, 1, 999, 1, 31, 3, 0, 1, 2, 0, '', 0, '', 0, 0, 2, 2, 1),
    (4, 3, 0, 0, 0, 2, 2, 1, 1, 2, 2, 2, 1, 20, 1, 999, 1, 22, 4, 0, 1, 2, 0, '', 0, '', 0, 0, 2, 2, 1))
INSERT INTO qxlmd308 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc)
SELECT 'tc', 'dem', '1504m0001', '2', '7.0', 'b', 'dev', * FROM v;

-- tc dem 1501m0001, revision 1: a label without lengths and heights.
WITH v (grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc) AS (VALUES
    (1, 2, 0, '', 2, 1, 1, 0, 0, 0, 2, 0, 1, 1, 1, 1, 2, 2, 2, 0),
    (2, 2, 1, 'tcdem.grp.item', 1, 1, 1, 1, 0, 0, 0, 10, -2, 2, 1, 1, 2, 2, 2, 0))
INSERT INTO qxlmd315 (cpac, cmod, cfrm, clan, vers, rele, cust, grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc)
SELECT 'tc', 'dem', '1501m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl) AS (VALUES
    (1, 22, 1, 'tcdem001.item', 1, '', '', 1, '', 2, 0, 16, 1, 16, 1, 1, 1, '', '1', '', 2, '', 1, 16, 10, 2, '', 'tcdem001.item'))
INSERT INTO qxlmd301 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl)
SELECT 'tc', 'dem', '1501m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc) AS (VALUES
    (1, 2, 0, 0, 0, 2, 2, 1, 1, 2, 2, 2, 1, 0, 0, 0, 0, 37, 1, 0, 1, 2, 0, '', 0, '', 0, 0, 2, 2, 1))
INSERT INTO qxlmd308 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc)
SELECT 'tc', 'dem', '1501m0001', '2', '7.0', 'b', 'dev', * FROM v;
