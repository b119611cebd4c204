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

-- The building "Hauptgebäude" (kind 10) with the floor "Erdgeschoss" (kind
-- 12) and its two rooms, nested as the room-book editor nests them, so that
-- further floors go below the building; the rooms work the quote's
-- operating weeks (-1), as rooms added in the window do.
INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, Bezeichnung,
                              FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv,
                              Position, NachAufwand, NachBedarf, NachBestellung, wMo, Flaeche,
                              FkObjektDispositionsplan, FkObjektVertragBodenbelag, FkObjektVertragReinigungsgruppe,
                              Betriebswochen)
VALUES (1, 1, 0, 0, 'Raumbuch', -1, 0, 0, 0, 1, 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL),
       (2, 1, 1, 10, 'Hauptgebäude', -1, 0, 0, 0, 1, 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL),
       (3, 1, 2, 12, 'Erdgeschoss', -1, 0, 0, 0, 1, 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL),
       (4, 1, 3, 15, 'Büro', 2, 0, 0, 0, 1, 0, 0, 0, 0, 40, 1, 1, 1, -1),
       (5, 1, 3, 15, 'Korridor', 2, 0, 0, 0, 2, 0, 0, 0, 0, 25, 1, 2, 1, -1);

-- The standard calculation scheme, so that "Berechnen" on the page
-- "Kalkulation" shows the hours of the room book and what they lead to: the
-- cleaning hours per year, the object management as 10 % of them, and
-- their total.
INSERT INTO tObjektVertragBerechnungsschema (obsID, obsName, obsFkObjektVertrag, obsStandardSchema)
VALUES (1, 'Standard', 1, 1);
INSERT INTO tObjektVertragBerechnungsschemaPos (obspID, obspPosition, obspBezeichnung, obspFkBerechnungsschema,
                                                obspPosTyp, obspFelderBerechnen, obspBasisTyp, obspBasisID,
                                                obspFaktor, obspFaktorArt, obspAuswerten, obspFelderBearbeiten)
VALUES (1, 10, 'Unterhaltsreinigung', 1, 1, 0, NULL, NULL, NULL, 0, 19, 0),
       (2, 20, 'Reinigungsstunden', 1, 20, 1, 1, 1, NULL, 0, 17, 1),
       (3, 30, 'Objektleitung', 1, 20, 5, 10, 20, 10, 0, 17, 5),
       (4, 40, 'Total Stunden pro Jahr', 1, 11, 0, NULL, NULL, NULL, 0, 19, 0);

-- The documents printed with the quote: a letter with the quote's fields,
-- then the room book and the service list as stored reports.
INSERT INTO tObjektVertragPosition (ovpID, ovpFkObjektVertrag, ovpFkTyp, ovpBezeichnung, ovpSortierung, ovpText, ovpBlob)
VALUES (1, 1, 1, 'Offerte', 10, NULL, CAST(
          '<?xml version="1.0" encoding="UTF-8"?><richtext version="1"><body><p><field data="0={EB490E3E-4CF1-4' ||
          'D18-8420-635DBD0D5631},10={755229FA-5781-4494-B16D-545B2CF9675E}" display="{Field}"/></p><p></p><p><' ||
          'r>Offerte Nr. </r><field data="0={EB490E3E-4CF1-4D18-8420-635DBD0D5631},10={493DAC75-1F8E-4D49-82C3-' ||
          '4B6CF94F06A5}" display="{Field}"/><r> vom </r><field data="0={EB490E3E-4CF1-4D18-8420-635DBD0D5631},' ||
          '10={571713E3-D882-40D9-B397-5812D9C31259}" display="{Field}"/></p><p><r>Objekt: </r><field data="0={' ||
          'EB490E3E-4CF1-4D18-8420-635DBD0D5631},10={30FB2164-D79F-4948-84E6-50BAF480437B}" display="{Field}"/>' ||
          '<r>, </r><field data="0={EB490E3E-4CF1-4D18-8420-635DBD0D5631},10={8D8082CE-A988-4A51-81D4-D091D8BDB' ||
          'F4D}" display="{Field}"/></p><p></p><p><r>Sehr geehrte Damen und Herren</r></p><p><r>Gerne unterbrei' ||
          'ten wir Ihnen unser Angebot für die Unterhaltsreinigung. Raumbuch und Leistungsverzeichnis finden Si' ||
          'e in der Beilage.</r></p><p><r>Aufwand pro Monat: </r><field data="0={EB490E3E-4CF1-4D18-8420-635DBD' ||
          '0D5631},2=0.0,10={846C553B-D0ED-4377-B3FE-309A276BE56F}" display="{Field}"/><r> Stunden</r></p><p><r' ||
          '>Betrag pro Monat: </r><field data="0={EB490E3E-4CF1-4D18-8420-635DBD0D5631},2=0.00,10={9F49F687-1B5' ||
          '6-4DBE-AFED-48E0807A6CF8}" display="{Field}"/></p><p></p><p><r>Freundliche Grüsse</r></p><p><field d' ||
          'ata="0={EB490E3E-4CF1-4D18-8420-635DBD0D5631},10={C65F3028-945E-42B1-BB7E-B27A87706B7B}" display="{F' ||
          'ield}"/></p></body></richtext>'
          AS BLOB)),
       (2, 1, 3, 'Raumbuch', 20, '{81499CBA-1E37-468A-9A3A-4377C28471EE}', NULL),
       (3, 1, 3, 'Leistungsverzeichnis', 30, '{3E69E020-D79C-4C8F-97FE-CD88FADF8B53}', NULL);
