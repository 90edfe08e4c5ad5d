#ifndef GKCONVERT_LISTS_LISTS_H
#define GKCONVERT_LISTS_LISTS_H

// The coordinate lists of the batch conversion, by job: list files and edited text in
// (listfile.h), list lines read as grid points (gridline.h), result lines and result
// files out (resultline.h), the batch run between them (batch.h), and the lines of every
// other mode, a job's source and sink (pointlines.h). Nothing here knows of widgets.

#include "batch.h"
#include "gridline.h"
#include "listfile.h"
#include "pointlines.h"
#include "resultline.h"

#endif
