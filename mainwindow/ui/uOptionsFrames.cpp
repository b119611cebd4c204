/*
 * Registers ten option pages with the shared options-frame registry, grouped by when they apply:
 * four under ofoDocumentOpen, three under ofoFileOpen and three under ofoAlways. Each page gets
 * its own number within its group, and -1 is passed to all alike.
 */
#include "uOptionsFrames.h"

#include "calculation/ui/uOptionsBerechnungsschema.h"
#include "calculation/ui/uOptionsCompanyUsers.h"
#include "calculation/ui/uOptionsRichtleistung.h"
#include "calculation/ui/uOptionsVariablen.h"
#include "calculation/ui/uOptionsVorlagenDateien.h"
#include "calculation/ui/uOptionsZusatzarbeiten.h"
#include "database/ui/uOptionsSchutz.h"
#include "documents/ui/uOptionsCorporateIdentity.h"
#include "framework/ui/ubfwLanguageOptions.h"
#include "framework/ui/ubfwOptionsFrames.h"
#include "framework/ui/ubfwOptionsStyle.h"

void RegisterOptionsFrames()
{
  // The static flag makes every call after the first return at once, so no page is registered
  // twice even if start-up code calls this repeatedly.
  static bool registered = false;
  if (registered)
    return;
  registered = true;
  TbfwOptionsFrames *frames = bfwOptionsFrames();
  // Pages of the quote, the database and the application, in this order;
  // each layer's pages join here as they are built.
  frames->RegisterFrame<TfraOptionsZusatzarbeiten>(ofoDocumentOpen, -1, 10);
  frames->RegisterFrame<TfraOptionsRichtleistung>(ofoDocumentOpen, -1, 11);
  frames->RegisterFrame<TfraOptionsBerechnungsschema>(ofoDocumentOpen, -1, 80);
  frames->RegisterFrame<TfraOptionsVariablen>(ofoDocumentOpen, -1, 90);
  frames->RegisterFrame<TfraOptionsCompanyUsers>(ofoFileOpen, -1, 10);
  frames->RegisterFrame<TfraOptionsCorporateIdentity>(ofoFileOpen, -1, 20);
  frames->RegisterFrame<TfraOptionsSchutz>(ofoFileOpen, -1, 31);
  frames->RegisterFrame<TbfwOptionsStyle>(ofoAlways, -1, 20);
  frames->RegisterFrame<TfraOptionsVorlagenDateien>(ofoAlways, -1, 80);
  frames->RegisterFrame<TbfwLanguageOptions>(ofoAlways, -1, 90);
}
