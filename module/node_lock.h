#pragma once
// Inuse.Flg, the one lock for all nodes.

// Takes the lock, or shows the busy screen and ends with code 0.
void TakeNodeLock();
// Removes the lock when this process took it; a failure is a fatal I/O error.
void ReleaseNodeLock();
