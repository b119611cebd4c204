// The version check's answer from arbitrary bytes, as the service's reply
// (its length is capped before it gets here): reading it never fails and
// gives the same build each time.
#include "FuzzSupport.h"
#include "framework/uTraloUpdates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  const QByteArray Answer = Fuzz::Bytes(AData, ASize);
  const int Build = TTraloUpdates::AnswerBuild(Answer);
  FUZZ_CHECK(TTraloUpdates::AnswerBuild(Answer) == Build);
  return 0;
}
