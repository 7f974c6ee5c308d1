#pragma once
// The assembly room's module values: the assembly view's, the Read Gerbers
// window's and the placement's.

// The job's parts in the view back to none: the shown node and its parts,
// the cursor part, the crosshair and the package preview. A cleared job
// (ResetBoardView) leaves nothing of its parts to draw.
void ResetAssemblyJobState();

// Every module value of the room back to what the program starts with
// (the job's above, the view's scale, modes and pictures, the Gerber image);
// the tests reset it between cases.
void ResetAssemblyState();
