-- The form dumps that ext.dump.form records: one row per dump, with what the dump found of the
-- stored form (its groups and fields) at that moment.
CREATE TABLE zz_form_dumps (
    dump_no INTEGER PRIMARY KEY,
    clan TEXT NOT NULL,
    cpac TEXT NOT NULL,
    cmod TEXT NOT NULL,
    cfrm TEXT NOT NULL,
    vers TEXT NOT NULL,
    rele TEXT NOT NULL,
    cust TEXT NOT NULL,
    groups INTEGER NOT NULL,
    fields INTEGER NOT NULL
) STRICT;
