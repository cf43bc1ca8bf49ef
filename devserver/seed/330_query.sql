-- The indexes and references that query conditions name: "<table>._index<n> = {...}" compares the
-- first columns of index n in order, and "<table>.<column> REFERS TO <target>" joins the rows of the
-- target that agree on every column of the table's first index.
CREATE TABLE zz_dict_index (
    table_name TEXT NOT NULL,
    indx INTEGER NOT NULL CHECK (indx > 0),
    seqn INTEGER NOT NULL CHECK (seqn > 0),
    column_name TEXT NOT NULL,
    PRIMARY KEY (table_name, indx, seqn)
) STRICT;

CREATE TABLE zz_dict_reference (
    table_name TEXT NOT NULL,
    column_name TEXT NOT NULL,
    target TEXT NOT NULL,
    PRIMARY KEY (table_name, column_name)
) STRICT;

WITH t (table_name, id) AS (VALUES
    ('qxlmd315', 'grpi'), ('qxlmd301', 'sequ'), ('qxlmd308', 'sequ'), ('qxlmd302', 'sequ'), ('qxlmd316', 'sern')),
k (seqn, column_name) AS (VALUES
    (1, 'clan'), (2, 'cpac'), (3, 'vers'), (4, 'rele'), (5, 'cust'), (6, 'cmod'), (7, 'cfrm'))
INSERT INTO zz_dict_index (table_name, indx, seqn, column_name)
SELECT table_name, 1, seqn, column_name FROM t, k
UNION ALL SELECT table_name, 1, 8, id FROM t;

INSERT INTO zz_dict_index (table_name, indx, seqn, column_name) VALUES
    ('qxlmd422', 1, 1, 'cpac'), ('qxlmd422', 1, 2, 'cmod'), ('qxlmd422', 1, 3, 'flno'), ('qxlmd422', 1, 4, 'fdnm'),
    ('qxlmd422', 2, 1, 'cpac'), ('qxlmd422', 2, 2, 'cmod'), ('qxlmd422', 2, 3, 'flno'), ('qxlmd422', 2, 4, 'vers'),
    ('qxlmd422', 2, 5, 'rele'), ('qxlmd422', 2, 6, 'cust');

INSERT INTO zz_dict_reference (table_name, column_name, target) VALUES ('qxlmd301', 'cmba', 'qxlmd308');
