-- The offline template shipped in TraloCalculation.qres: one sample site
-- with its contract, used by "Neues Objekt" when the web service cannot be
-- reached. qres-build runs this script on a new calculation database made
-- from the built-in schema; the initial rows (persons, salutations, ...)
-- are there already.
INSERT INTO tObjekt (ObjektID, ObjektNr, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter,
                     Adresse, PLZOrt, Objektbeschreibung, KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor)
VALUES (1, 1, 10, 1, 2, 2, 2, 'Musterstrasse 1', '8000 Musterstadt', 'Bürogebäude', 0, 0, 4, 0);

INSERT INTO tObjektVertrag (ObjektVertragID, FkObjekt, FkStatus, FkArtikelLieferungTyp, ObjektVertragNr,
                            ObjektvertragBeschreibung, StundensatzBasis, Betriebswochen, KalkulationDirty,
                            Bearbeitungsoptionen, DispoGruppe1, Belagstyp1, Belagstyp2)
VALUES (1, 1, 10, 0, '000101-08', 'Unterhaltsreinigung Büro', 45, 52, 1,
        'richtleistungenberechnen-aktiv=1' || char(13) || char(10), 'Standard', 'Textil', 'Hartbelag');

INSERT INTO tObjektDispositionsplan (ObjektDispositionsplanID, FkObjektVertrag, Code, Bezeichnung, Intervall,
                                     ProWoche, AnzahlWerktage, AnzahlGesamt, Eigenreinigung)
VALUES (1, 1, 'T', 'Täglich', 1, 5, 5, 5, 0),
       (2, 1, 'W', 'Wöchentlich', 1, 1, 1, 1, 0);

INSERT INTO tObjektVertragBodenbelag (obtID, obtFkBelagstyp, obtFkObjektVertrag, obtBezeichnung)
VALUES (1, 1, 1, 'Teppich'),
       (2, 2, 1, 'Linoleum');

-- One cleaning group with guideline performances (m² per hour) for both
-- floor types, so that the sample's rooms are calculated at once.
INSERT INTO tObjektVertragReinigungsgruppe (orgID, orgFkObjektVertrag, orgNr, orgBezeichnung, orgRichtleistungBelag1,
                                            orgRichtleistungBelag2, orgRLK, orgFkDispositionsplanStandard,
                                            orgSortierung)
VALUES (1, 1, '1', 'Büroräume', 180, 220, 0, 1, 1);
UPDATE tObjektVertragReinigungsgruppe SET orgKategorie = 'Büro' WHERE orgID = 1;

-- A short service list: what the group's rooms get and how often.
INSERT INTO tObjektVertragLVKategorie (olkID, olkFkObjektVertrag, olkBezeichnung, olkSortierung)
VALUES (1, 1, 'Unterhaltsreinigung', 1);
INSERT INTO tObjektVertragLVTaetigkeit (OLTID, oltFkKategorie, oltBezeichnung, oltSortierung)
VALUES (1, 1, 'Papierkörbe leeren', 1),
       (2, 1, 'Böden saugen bzw. feucht wischen', 2),
       (3, 1, 'Tische und Ablagen feucht abwischen', 3);
INSERT INTO tObjektVertragLV (olvFkTaetigkeit, olvFkReinigungsgruppe, olvFkObjektDispositionsplan, olvDispoGruppe)
VALUES (1, 1, 1, 1),
       (2, 1, 1, 1),
       (3, 1, 2, 1);

INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, Bezeichnung,
                              FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv,
                              Position, NachAufwand, NachBedarf, NachBestellung, wMo, Flaeche,
                              FkObjektDispositionsplan, FkObjektVertragBodenbelag, FkObjektVertragReinigungsgruppe)
VALUES (1, 1, 0, 0, 'Raumbuch', -1, 0, 0, 0, 1, 0, 0, 0, 0, NULL, NULL, NULL, NULL),
       (2, 1, 1, 10, 'Erdgeschoss', -1, 0, 0, 0, 1, 0, 0, 0, 0, NULL, NULL, NULL, NULL),
       (3, 1, 2, 15, 'Büro', 2, 0, 0, 0, 1, 0, 0, 0, 0, 40, 1, 1, 1),
       (4, 1, 2, 15, 'Korridor', 2, 0, 0, 0, 2, 0, 0, 0, 0, 25, 1, 2, 1);
