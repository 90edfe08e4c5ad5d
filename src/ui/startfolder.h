#ifndef GKCONVERT_UI_STARTFOLDER_H
#define GKCONVERT_UI_STARTFOLDER_H

// The folder the window works in, where the batch page writes its result file "in the
// current folder": a window started in its own program's folder (a shortcut without a
// working folder, Program Files, which a standard user cannot write) moves to the user's
// Documents; any other start keeps the folder it was started in. Call once, before the
// window opens.
void leaveTheProgramFolder();

#endif
