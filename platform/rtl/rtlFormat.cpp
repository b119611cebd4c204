#include "rtlFormat.h"

const TFormatSettings &DefaultFormatSettings()
{
  static const TFormatSettings fs;
  return fs;
}
