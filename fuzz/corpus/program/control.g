s = 0; for i (1, 10, 2); if i == 3; continue; elseif i > 7; break; else; s = s + i; endif; endfor; s;
k = 0; do while k < 5; k = k + 1; endo; do until k == 0; k = k - 1; endo; print k;;
if not (1 and 0) or 0; print "yes"; endif;
