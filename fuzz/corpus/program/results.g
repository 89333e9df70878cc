proc (2) = pair(a); retp(a, a'); endp;
proc one(n); if n < 2; retp(n); endif; retp(one(n - 1) + 1); endp;
{ va, ve } = eighv({ 2 1, 1 2 });
{ p, q } = pair(ve);
x = zeros(4, 1);
for i (1, 4, 1); x[i] = x[i] * 0.5 + one(i); endfor;
k = 0; do while k < 5; k = k + 1; if k > 3; break; endif; endo;
print va' x' k;
