// Connection strings and database addresses read from arbitrary text.
#include "framework/ubfwConnectionString.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  const QString Text = QString::fromUtf8(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  TbfwDBConnectionString Conn;
  Conn.LoadFromString(Text);
  TbfwDBConnectionString Again;
  // The string saved with true is read into a second object, so the reader also parses its own
  // output.
  Again.LoadFromString(Conn.SaveToString(true));
  (void)Again.ParamNames();
  TbfwURI Uri;
  Uri.SetURI(Text);
  TbfwURI Back;
  // The URI is likewise rebuilt from its own output and checked with SameAddress; results are
  // discarded, so only crashes count.
  Back.SetURI(Uri.URI());
  (void)Back.SameAddress(Uri);
  return 0;
}
