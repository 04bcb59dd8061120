# What a recording of a cue says about its plays, from `sox REC -t dat - remix 1`: "sound S",
# the seconds that sounded, and "onset T" for each time a tone of frequency F (in Hz; -v F=)
# struck, T in seconds of sound. Runs of exact silence a millisecond or longer (before the
# cue, after it, and where the output ran dry for a moment on a busy machine) are left out
# of both, so a stalled output neither stretches the times nor makes the tone seem to start
# again where it resumes. An onset is the tone's level, taken over 20 ms every 5 ms, rising
# to more than 1.8 times what it was 40 ms before, and above 0.01 of full scale: a struck
# note, never a decaying one.
BEGIN { rate = 48000; pi = atan2(0, -1); zeros = 0; n = 0 }
/^;/ { next }
{
    if ($2 == 0) {
        zeros++
        next
    }
    if (zeros < rate / 1000)
        for (; zeros > 0; zeros--)
            x[n++] = 0
    zeros = 0
    x[n++] = $2
}
END {
    printf "sound %.4f\n", n / rate
    window = rate / 50; hop = rate / 200; back = 8; w = 2 * pi * F / rate
    rising = 0
    for (k = 0; k * hop + window <= n; k++) {
        re = 0; im = 0
        for (i = 0; i < window; i++) {
            v = x[k * hop + i] * (0.5 - 0.5 * cos(2 * pi * i / window))
            re += v * cos(w * i); im += v * sin(w * i)
        }
        level[k] = 4 * sqrt(re * re + im * im) / window
        before = k >= back ? level[k - back] : 0
        now = level[k] > 0.01 && level[k] > 1.8 * before
        if (now && !rising)
            printf "onset %.4f\n", k * hop / rate
        rising = now
    }
}
