#pragma once
// The room-book columns the calculator reads and writes, with the tree links
// treeID and treeParent, typed as tArbeitsposition declares them. For tables
// that are not filled from the database (room-data import, benchmarks).
class TDataSet;

void AddRaumbuchCalculatorFields(TDataSet &ADataSet);
