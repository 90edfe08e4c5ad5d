#ifndef GKCONVERT_CLI_OPTIONS_H
#define GKCONVERT_CLI_OPTIONS_H

#include "calccommand.h"
#include "fitcommand.h"

#include "lists/commonpoints.h"
#include "lists/pointlines.h"
#include "textio/gridfile.h"
#include "textio/transformfile.h"

#include <QString>
#include <QStringList>

#include <set>
#include <string>

// gkconvert-cli's command line: read into a plain struct, then checked as a whole.

enum class CliMode {
    Batch,      // the batch page's lines
    Datum,      // --datum, either direction, and zone change
    Web,        // --web FROM:TO
    Fit,        // --fit MODEL
    Transform,  // --transform PARAMS.json, and a zone change after it
    Table,      // --table IN -o OUT: a survey table's job whole
    Calc,       // --area, --inverse, --sheet SCALE: the survey calculations
};

// What the command line gave. The values have been read and checked one by one; validate
// checks how they go together and fills in the job, prepareJob reads the files it names.
struct CliOptions {
    CliMode mode = CliMode::Batch;  // set by validate
    QString outputName;             // -o; "-" and empty: standard output
    bool toFile = false;
    QStringList inputs;             // the files; "-" standard input; none: standard input

    // Every option given (its code), for the checks of what goes with what.
    std::set<int> given;

    // The job, the same options the window fills: the datum, the direction, the zones,
    // the angles and what the lines get beside their results; validate sets the grids.
    JobOptions job;
    int zone = 0;  // --zone
    LocalGridDefinition local;
    SavedGrid grid;       // --grid: the input's grid, and its datum
    SavedGrid toGrid;     // --to-grid
    QStringList gridFiles;  // the files of --grid and --to-grid, as given
    int toZone = 0;       // --to-zone
    ZoneWidth toZoneWidth = ZoneWidth::Three;  // --to-zone-width

    // Transformations.
    FitCommand fit;
    CalcCommand calc;  // --area, --inverse, --sheet
    RotationConvention convention = RotationConvention::CoordinateFrame;  // --convention
    QString parameterFile;      // --transform
    HeightHandling heights = HeightHandling::Transformed;  // --heights
    QString heightSurfaceFile;  // --height-surface: a height surface's parameters after --transform
    QString geoid;              // --geoid egm96|FILE, as given
    PointInput input = PointInput::Grid;
    Datum toDatum = Datum::Cgcs2000;
};

// The long options' codes, for CliOptions::given.
enum CliOption {
    OutputOption = 'o',
    DatumOption = 256, ForwardOption, ZoneWidthOption, ZoneOption, DmsOption, EpsgOption, DeformationOption,
    CentralMeridianOption, ScaleOption, ProjectionHeightOption, ReferenceLatitudeOption, FalseEastingOption,
    FalseNorthingOption, WebOption, FitOption, TransformOption, InputOption, ToDatumOption, ConventionOption,
    LinearisedOption, CheckOption, JsonOption, IncludeOption, ExcludeOption, ReverseOption, HeightsOption,
    HeightSurfaceOption, ReportOption, AnglesOption, GridOption, ToZoneOption, ToZoneWidthOption, ToGridOption,
    TableOption, ProjectOption, OrganizationOption, LimitOption, AreaOption, InverseOption, SheetOption, GeoidOption,
};

struct ParsedArguments {
    CliOptions options;
    bool help = false;   // -h: the usage text, exit 0
    bool usage = false;  // an unknown option or a missing value: the usage text, exit 2
    QString error;       // a value refused, or an option given twice: exit 2
};

// Reads the arguments (argv[0] is the program) with getopt_long; stops at the first
// problem.
ParsedArguments parseArguments(int argc, char *const argv[]);

// Checks how the options go together, and sets the mode and the job's grids: the
// refusal in Chinese, or empty when they serve. An output (-o, --report) that is one
// of the inputs (the files, --check, --transform, --height-surface, --grid, --to-grid)
// or the other output, by whatever name, is refused: it would replace it.
QString validate(CliOptions *options);

// The transformation --transform applies: the file's, with what the command line says
// of its systems, which must agree with what the file says. The refusal, or empty.
QString transformationOf(const CliOptions &options, const ParameterFile &file, Transformation *t);

// The job --transform runs: the parameter file's transformation (as transformationOf
// gives it), --reverse, --heights and a --height-surface file, read and checked against
// it; then, for every mode that converts lines, the job as the library checks it
// (jobProblem). The refusal (naming the file), or empty.
QString prepareJob(CliOptions *options);

// --help's text.
std::string usageText();

#endif
