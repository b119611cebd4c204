#pragma once

// The two halves of export-bench; each makes its own application object.
int ReportExportBench(int argc, char **argv, long rows);
int QuoteExportBench(int argc, char **argv, int nodes);
