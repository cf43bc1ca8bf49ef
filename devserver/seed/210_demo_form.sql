-- The demo form tc dem 1100m0001 (language 2, version 7.0/b/dev), stored by revision 8:
-- the command line "tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items" opens it.
-- Groups: 1 the form; 2 Item; 3 Details (two columns) holding the virtual group 8 (fields
-- beside sub-groups), 4 Amounts (specific alignment, placed beside) and 6 Other (equal
-- alignment) with 7 References; 5 Notes. Fields of every control kind, an array field with a
-- follow-up element, a field of another table, a label-only field and two pictures. Links hold
-- group numbers (grpi) and field order numbers (omod); algr is stored shifted away from 0.
-- Positions, order numbers and links are those that the editor's alignment and renumbering give
-- the form, so that opening it and leaving it untouched changes nothing and asks nothing: after
-- changing the form here, store it once with an unattended run (access mode a) and copy them back.

-- Groups, fields, table-field defaults and form commands of tc dem 1100m0001.
WITH v (grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc) AS (VALUES
    (1, 2, 0, '', 2, 1, 1, 0, 0, 0, 2, 0, 1, 1, 1, 8, 2, 2, 2, 0),
    (2, 2, 1, 'tcdem.grp.item', 1, 1, 1, 1, 0, 3, 0, 10, -2, 2, 1, 8, 2, 2, 2, 0),
    (3, 2, 1, 'tcdem.grp.details', 1, 1, 1, 1, 2, 5, 8, 0, -3, 2, 2, 8, 2, 2, 2, 0),
    (4, 2, 2, 'tcdem.grp.amounts', 1, 1, 1, 3, 8, 6, 0, 60, 4, 2, 1, 8, 2, 2, 1, 0),
    (5, 2, 1, 'tcdem.grp.notes', 1, 1, 1, 1, 3, 0, 0, 150, -5, 2, 1, 8, 2, 2, 2, 0),
    (6, 2, 2, 'tcdem.grp.other', 1, 1, 1, 3, 4, 0, 7, 0, 1, 2, 1, 8, 2, 2, 2, 0),
    (7, 2, 3, 'tcdem.grp.ref', 1, 1, 1, 6, 0, 0, 0, 110, -7, 2, 1, 8, 2, 2, 2, 0),
    (8, 2, 2, '', 2, 1, 1, 3, 0, 4, 0, 50, -8, 1, 1, 8, 2, 2, 2, 0))
INSERT INTO qxlmd315 (cpac, cmod, cfrm, clan, vers, rele, cust, grpi, repe, levl, labl, fram, inso, inmo, pare, prev, next, chld, fld1, algr, virt, wdth, za_revi, za_cbox, za_newp, za_besi, za_misc)
SELECT 'tc', 'dem', '1100m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl) AS (VALUES
    (1, 22, 2, 'tcdem001.item', 1, '', '', 1, '', 2, 0, 16, 1, 16, 1, 1, 1, '', '1', '', 2, 'dem00001', 1, 16, 10, 2, '', 'tcdem001.item'),
    (2, 22, 3, 'tcdem001.dsca', 1, '', '', 1, '', 2, 0, 30, 1, 30, 1, 1, 1, '', '1', '', 2, '', 1, 30, 20, 2, '', 'tcdem001.dsca'),
    (3, 22, 4, 'tcdem001.stat', 1, '', '', 1, '', 2, 0, 10, 1, 0, 2, 1, 1, '', '1', '', 1, '', 1, 10, 30, 2, '', 'tcdem001.stat'),
    (4, 22, 5, 'tcdem001.actv', 1, '', '', 1, '', 2, 0, 1, 2, 0, 2, 1, 1, '', '1', '', 2, '', 1, 1, 40, 2, '', 'tcdem001.actv'),
    (5, 22, 8, 'tcdem001.prio', 1, '', '', 1, '', 2, 0, 8, 1, 0, 2, 1, 1, '', '1', '', 2, '', 1, 8, 50, 2, '', 'tcdem001.prio'),
    (6, 22, 10, 'tcdem001.qty', 1, '', '', 1, 'ZZZZZ9', 1, 0, 6, 1, 6, 2, 1, 1, '', '1', '', 1, '', 1, 6, 60, 2, '', 'tcdem001.qty'),
    (7, 22, 11, 'tcdem001.pric', 1, '', '', 1, 'ZZZ,ZZZ,ZZ9.99', 1, 0, 9, 1, 2, 1, 1, 1, '', '1', '', 2, '', 1, 14, 70, 2, '', 'tcdem001.pric'),
    (8, 22, 12, 'tcdem001.sale', 1, '', '', 1, 'ZZZ,ZZZ,ZZ9.99', 1, 0, 9, 1, 2, 1, 1, 1, '', '1', '', 2, '', 1, 14, 80, 2, '', 'tcdem001.sale'),
    (9, 37, 12, 'tcdem001.sale', 2, '', '', 1, 'ZZZ,ZZZ,ZZ9.99', 1, 0, 9, 1, 2, 1, 1, 1, '', '1', '', 2, '', 1, 14, 90, 2, '', ''),
    (10, 22, 13, 'tcdem001.disc', 1, '', '', 1, 'ZZ9.9999', 1, 0, 3, 1, 4, 1, 1, 1, '', '1', '', 2, '', 1, 8, 100, 2, 'tcdem001.disc * 100', 'tcdem001.disc'),
    (11, 22, 17, 'tcdem001.grp', 1, '', '', 1, '', 2, 0, 6, 1, 6, 1, 1, 2, 'tcdem2100m000', '1', 'tcdem002.grp', 2, '', 1, 6, 110, 2, '', 'tcdem001.grp'),
    (12, 22, 18, 'grp.desc', 1, 'tc', 'dsca', 2, '', 2, 0, 30, 1, 30, 1, 1, 1, '', '1', '', 2, '', 1, 30, 120, 2, '', 'tcdem002.desc'),
    (13, 22, 19, 'tcdem001.wrhs', 1, '', '', 1, '', 2, 0, 6, 1, 6, 1, 1, 3, 'tcdem2000m000', '1', '', 2, '', 1, 6, 130, 2, '', 'tcdem001.wrhs'),
    (14, 22, 20, 'tcdem001.zone', 1, '', '', 1, '', 2, 0, 20, 1, 0, 2, 1, 1, '', '1', '', 2, '', 1, 20, 140, 2, '', 'tcdem001.zone'),
    (15, 22, 30, 'tcdem001.memo', 1, '', '', 1, '', 2, 0, 50, 2, 0, 2, 1, 1, '', '1', '', 2, '', 1, 50, 150, 2, '', 'tcdem001.memo'),
    (16, 22, 31, 'tcdem001.date', 1, '', '', 1, 'DD-MM-YYYY', 1, 0, 10, 1, 10, 2, 1, 1, '', '1', '', 2, '', 1, 10, 160, 2, '', 'tcdem001.date'),
    (17, 22, 32, 'tcdem001.time', 1, '', '', 1, 'HH:MM', 1, 0, 5, 1, 5, 2, 1, 1, '', '1', '', 2, '', 1, 5, 170, 2, '', 'tcdem001.time'),
    (18, 22, 33, 'tcdem001.name', 1, '', '', 1, '', 2, 0, 30, 1, 30, 1, 1, 1, '', '1', '', 2, '', 1, 30, 180, 2, '', 'tcdem001.name'),
    (19, 2, 34, 'label.only', 1, '', '', 2, '', 1, 0, 0, 1, 0, 1, 1, 1, '', '1', '', 2, '', 1, 0, 190, 2, '', 'tcdem.lbl.note'),
    (20, 22, 35, 'demo.logo', 1, '', '', 2, '', 1, 0, 20, 1, 0, 1, 1, 1, '', '1', '', 2, '', 1, 20, 200, 2, '', ''),
    (21, 22, 36, 'demo.warn', 1, '', '', 2, '', 1, 0, 20, 1, 0, 1, 1, 1, '', '1', '', 2, '', 1, 20, 210, 2, '', ''))
INSERT INTO qxlmd301 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, xpos, ypos, fldn, elem, pacd, cdom, typf, difo, difl, mini, maxd, mxdl, maxi, mxil, sttp, zoom, zprg, zopm, zret, defa, cmes, echo, flen, omod, mand, dcex, labl)
SELECT 'tc', 'dem', '1100m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc) AS (VALUES
    (1, 2, 0, 20, 0, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 37, 1, 0, 1, 2, 0, '', 0, '', 0, 0, 0, 2, 1),
    (2, 2, 0, 30, 0, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 30, 1, 51, 1, 0, 1, 2, 0, '', 0, '', 0, 6, 0, 2, 1),
    (3, 2, 0, 40, 0, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 31, 1, 0, 1, 2, 0, '', 0, '', 0, 2, 0, 2, 1),
    (4, 2, 0, 0, 0, 2, 2, 1, 1, 2, 24, 2, 1, 20, 1, 999, 1, 43, 1, 0, 1, 2, 1, '', 0, '', 0, 1, 0, 1, 1),
    (5, 8, 0, 0, 0, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 29, 1, 0, 1, 2, 0, '', 0, '', 0, 2, 0, 2, 1),
    (6, 4, 0, 70, 0, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 27, 1, 0, 1, 2, 0, '', 0, '', 0, 0, 3, 2, 1),
    (7, 4, 0, 80, 0, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 35, 1, 0, 1, 2, 0, '', 0, '', 0, 0, 3, 2, 1),
    (8, 4, 0, 100, 90, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 35, 1, 0, 1, 2, 0, '', 0, '', 0, 0, 3, 2, 1),
    (9, 4, 80, 0, 0, 1, 1, 1, 1, 2, 0, 2, 1, 0, 1, 0, 1, 14, 2, 0, 1, 2, 0, '', 0, '', 0, 0, 3, 2, 1),
    (10, 4, 0, 0, 0, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 29, 1, 0, 1, 2, 0, '', 0, '', 0, 0, 3, 2, 1),
    (11, 7, 0, 120, 0, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 27, 1, 0, 1, 1, 0, 'tcdem002.desc', 0, '', 0, 6, 0, 2, 1),
    (12, 7, 0, 130, 0, 2, 1, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 51, 1, 0, 1, 2, 0, '', 0, '', 0, 6, 0, 2, 1),
    (13, 7, 0, 140, 0, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 27, 1, 0, 1, 2, 0, '', 0, '', 0, 7, 0, 2, 1),
    (14, 7, 0, 0, 0, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 41, 1, 0, 1, 2, 0, '', 0, '', 0, 2, 0, 2, 1),
    (15, 5, 0, 160, 0, 2, 2, 1, 1, 2, 22, 2, 2, 20, 1, 999, 1, 71, 1, 0, 5, 2, 0, '', 0, '', 0, 0, 0, 2, 1),
    (16, 5, 0, 170, 0, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 31, 1, 0, 1, 2, 0, '', 0, '', 0, 0, 0, 2, 1),
    (17, 5, 0, 180, 0, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 26, 1, 0, 1, 2, 0, '', 0, '', 0, 0, 0, 2, 1),
    (18, 5, 0, 190, 0, 2, 2, 1, 1, 2, 1, 2, 1, 20, 1, 999, 1, 51, 1, 0, 1, 2, 0, '', 0, '', 0, 8, 0, 2, 1),
    (19, 5, 0, 200, 0, 2, 2, 1, 2, 2, 1, 2, 1, 20, 1, 999, 1, 21, 1, 0, 1, 2, 0, '', 0, '', 0, 5, 0, 2, 0),
    (20, 5, 0, 210, 0, 2, 2, 1, 2, 2, 0, 2, 1, 0, 1, 0, 1, 41, 1, 0, 1, 2, 0, '', 0, 'demo.logo', 0, 4, 2, 2, 0),
    (21, 5, 0, 0, 0, 2, 2, 1, 2, 2, 0, 2, 1, 0, 1, 0, 1, 41, 1, 0, 1, 2, 0, '', 0, 'demo.warn', 0, 4, 2, 2, 0))
INSERT INTO qxlmd308 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, grpi, pare, next, chld, fwup, behi, inso, inmo, lali, lxpo, depe, lpos, llso, lhso, llmo, lhmo, xend, colu, optx, za_hght, za_view, za_yesv, za_srch, za_cnst, za_icon, za_zind, ctrl, za_adju, za_able, za_misc)
SELECT 'tc', 'dem', '1100m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sequ, inpc, defa, za_prop) AS (VALUES
    (1, '1', '', 2),
    (3, '1', 'tcstat.open', 1),
    (6, '1', '1', 2),
    (11, 'tcdem002.grp', '', 2),
    (15, '1', '', 2))
INSERT INTO qxlmd302 (cpac, cmod, cfrm, clan, vers, rele, cust, sequ, inpc, defa, za_prop)
SELECT 'tc', 'dem', '1100m0001', '2', '7.0', 'b', 'dev', * FROM v;
WITH v (sern, btyp, mscf, sequ) AS (VALUES
    (1, 1, 'print.item.list', 0),
    (2, 2, 'show.item.stock', 2),
    (3, 3, 'copy.item', 10),
    (4, 4, 'choice.default', 0),
    (5, 3, 'find.item.group', 110))
INSERT INTO qxlmd316 (cpac, cmod, cfrm, clan, vers, rele, cust, sern, btyp, mscf, sequ)
SELECT 'tc', 'dem', '1100m0001', '2', '7.0', 'b', 'dev', * FROM v;

-- The documentation text of the item code field.
INSERT INTO qxlmd150 (cpac, vers, rele, cust, ktex, rkey, hdre, clan, txta) VALUES
    ('tc', '7.0', 'b', 'dev', 4, 'dem1100m0001tcdem001.item', 2, '2',
     'The item code identifies an item in every package. It is made of two segments of eight'
     || char(10) || 'characters: the item family and the number within the family.');
