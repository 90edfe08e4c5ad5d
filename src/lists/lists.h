#ifndef GKCONVERT_LISTS_LISTS_H
#define GKCONVERT_LISTS_LISTS_H

// The coordinate lists of the batch conversion, by job: list files and edited text in
// (listfile.h), list lines read as grid points (gridline.h), result lines and result
// files out (resultline.h), the batch run between them (batch.h), and lines in any datum
// and either direction (datumlines.h). Nothing here knows of widgets.

#include "batch.h"
#include "datumlines.h"
#include "gridline.h"
#include "listfile.h"
#include "resultline.h"

#endif
