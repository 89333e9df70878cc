x = 1~2|3~4; x; print "a=" x[2,1] " b";  y = x*x; y; inv(x); det(x); s = "abc" $+ "def"; s; {1 2 3, 4 5 6}; -2^2; 2^-1; 1~2|3~4;
proc (2) = f(a, b); local u; u = a + b; retp(u, a*b); endp;
{p, q} = f(3, 4); print p q;
for i (1, 3, 1); print i;; endfor; print;
z = zeros(2,3); z[1,2] = 5; z;
format 8,2; seqa(1,1,3)'; print y';
sa = {"a" "bb", "c" "d"}; sa; sa';
b = {1,2,3,4} / (ones(4,1)~seqa(1,1,4)); b;
