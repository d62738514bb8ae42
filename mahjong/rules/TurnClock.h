// The arithmetic of the turn clock and of the hand-start timing: the positions the clock hand
// passes on its way from one side to another, and when each side's flowers are revealed.
#pragma once

#define CLOCK_STEP_LIST 10

// The turn-and-clock block of the table: which side the clock points at and where its hand
// stands, the countdown and its digits, and the claim the player has started. Positions are
// 0-7: an even one is a side (2 x side, the own side 6), an odd one lies between two sides and
// is only passed while the hand turns.
struct TurnClock {
  // The clock is on the table: from the first start of the countdown in a hand until the table
  // is cleared for the next.
  int clockShown = 0;
  // A side is to discard (a draw, the start of the clock); 0 after a discard or a claim. The
  // countdown sounds its last seconds only while it is set.
  int turnActive = 0;
  int remainingSeconds = 0;
  int digitsShown = 0;
  // The position the hand points at, or is turning to: the turn as the table sees it (the own
  // turn exactly when it is 6).
  int pointTo = 0;
  // The position the hand's picture shows now.
  int handPos = 0;
  // Where the hand and the countdown's digits lie on the clock's face.
  int handOffsetX = HAND_OFFSET_X;
  int handOffsetY = HAND_OFFSET_Y;
  int digitsX = DIGITS_X;
  int digitsY = DIGITS_Y;
  // The claim the player has started: 0 none, 1 peng, 2 gang, 3 chi, 4 hu.
  int pendingClaim = 0;

  static constexpr int HAND_OFFSET_X = 4;
  static constexpr int HAND_OFFSET_Y = 4;
  static constexpr int DIGITS_X = 24;
  static constexpr int DIGITS_Y = 25;
};

// Clears the block for a new hand: the clock off the table, no turn, no claim; the hand and the
// digits at their places on the face.
inline void ResetClock(TurnClock* clock) { *clock = TurnClock{}; }

// Fills out (CLOCK_STEP_LIST entries, -1 where unused) with the positions the hand shows one
// after the other, 100 ms apart, and returns how many there are. Positions are 0-7, an even
// one a side (2 x side); the hand turns backwards across the opposite side, the short way
// through position 7 between 6 and 0, and one odd position between neighbours.
int ClockHandSteps(int from, int to, int out[CLOCK_STEP_LIST]);

// When the sides' flowers are revealed after the deal: sides in turn order from the banker's
// (3, 2, 1, 0), each side holding flowers 300 ms after the previous one, the first at once;
// play starts 300 ms after the last reveal (300 ms after the deal when nobody has a flower).
struct FlowerReveal {
  int side;
  int delayMs;
};
// flowerCounts holds one count per side 0-3. Returns the number of reveals written to out
// (at most 4) and sets *startPlayMs.
int ScheduleFlowerReveal(int bankerSide, const int flowerCounts[4], int playerCount, FlowerReveal out[4],
                         int* startPlayMs);

// When each side's hand appears after the dice: the banker's side at once, then the sides that
// played before it (the deal goes against the turn order), 500 ms apart; the deal is over
// 500 ms after the last side (2000 ms with four players). With three players side 1 is skipped;
// a banker outside the table is dealt as the own side (3).
struct DealStep {
  int side;
  int delayMs;
};
// Returns the number of steps written to out (at most 4) and sets *dealOverMs.
int ScheduleDeal(int bankerSide, int playerCount, DealStep out[4], int* dealOverMs);
